// A one-off PAF converter in the style of oneoff_fr.c: 1 MiB reads, line
// ends and pairs of spaces marked as AVX2 bitmaps, bit scans, fixed 32-byte
// copies, 1 MiB writes, no thread, no checks. The lead-in runs to the first
// line with a dash in column 1; a line that starts with a dash after its
// blanks opens a block the next column-1 dash closes; the first blank line
// ends the report; a name ends at two spaces in a row.
//
//   trevanox-oneoff-paf REPORT LIST
#define _DEFAULT_SOURCE  // lstat under -std=c11
#include <fcntl.h>
#include <immintrin.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kBlock = 1 << 20, kSlack = 64 };

static char in[2 * kBlock + kSlack];
static char out[kBlock + kSlack];
static uint64_t lfs[2 * kBlock / 64 + 2], pairs[2 * kBlock / 64 + 2];
static enum { kLeadIn, kNames, kBlockLines, kDone } state = kLeadIn;
static size_t outFill;
static int outFd;

static void flushOut(void) {
  size_t done = 0;
  while (done < outFill) {
    ssize_t n = write(outFd, out + done, outFill - done);
    if (n <= 0) {
      perror("trevanox-oneoff-paf: write");
      exit(1);
    }
    done += (size_t)n;
  }
  outFill = 0;
}

static void emit(const char* name, size_t n) {
  if (outFill + n + 2 > kBlock) {
    flushOut();
  }
  if (n <= 32) {
    memcpy(out + outFill, name, 32);
  } else {
    memcpy(out + outFill, name, n);
  }
  memcpy(out + outFill + n, "\r\n", 2);
  outFill += n + 2;
}

// The first set bit at or after pos, below limit; limit when none.
static inline size_t nextBit(const uint64_t* bits, size_t pos, size_t limit) {
  size_t w = pos >> 6;
  uint64_t m = bits[w] & (~0ULL << (pos & 63));
  while (m == 0) {
    if (++w > (limit >> 6)) {
      return limit;
    }
    m = bits[w];
  }
  size_t at = (w << 6) + (size_t)__builtin_ctzll(m);
  return at < limit ? at : limit;
}

__attribute__((target("avx2"))) static void mark(const char* p, size_t length) {
  const __m256i lf = _mm256_set1_epi8('\n'), space = _mm256_set1_epi8(' ');
  for (size_t i = 0; i < length; i += 64) {
    __m256i a = _mm256_loadu_si256((const __m256i*)(p + i));
    __m256i b = _mm256_loadu_si256((const __m256i*)(p + i + 32));
    lfs[i >> 6] = (uint32_t)_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, lf)) |
                  (uint64_t)(uint32_t)_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, lf)) << 32;
    // Each byte and the one after it.
    __m256i a1 = _mm256_loadu_si256((const __m256i*)(p + i + 1));
    __m256i b1 = _mm256_loadu_si256((const __m256i*)(p + i + 33));
    __m256i pa = _mm256_and_si256(_mm256_cmpeq_epi8(a, space), _mm256_cmpeq_epi8(a1, space));
    __m256i pb = _mm256_and_si256(_mm256_cmpeq_epi8(b, space), _mm256_cmpeq_epi8(b1, space));
    pairs[i >> 6] =
        (uint32_t)_mm256_movemask_epi8(pa) | (uint64_t)(uint32_t)_mm256_movemask_epi8(pb) << 32;
  }
}

// The names of the whole lines in p[0, length); how many bytes they took.
static size_t convert(const char* p, size_t length) {
  mark(p, length);
  size_t start = 0;
  while (state != kDone) {
    size_t end = nextBit(lfs, start, length);
    if (end == length) {
      return start;
    }
    size_t text = end > start && p[end - 1] == '\r' ? end - 1 : end;
    size_t from = start;
    while (from < text && p[from] == ' ') {
      ++from;
    }
    if (state == kLeadIn || state == kBlockLines) {
      if (p[start] == '-' && start < text) {
        state = kNames;
      }
    } else if (state == kNames) {
      if (from == text) {
        state = kDone;
      } else if (p[from] == '-') {
        state = kBlockLines;
      } else {
        emit(p + from, nextBit(pairs, from, text) - from);
      }
    }
    start = end + 1;
  }
  return length;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: trevanox-oneoff-paf REPORT LIST\n");
    return 2;
  }
  int inFd = open(argv[1], O_RDONLY);
  // A new file, as trevanox's list is (truncating an old one costs more).
  // Only a regular file is removed: /dev/null or a pipe is written to.
  struct stat old;
  if (lstat(argv[2], &old) == 0 && S_ISREG(old.st_mode)) {
    unlink(argv[2]);
  }
  outFd = open(argv[2], O_WRONLY | O_CREAT, 0644);
  if (inFd < 0 || outFd < 0) {
    perror("trevanox-oneoff-paf: open");
    return 1;
  }
  size_t kept = 0;  // a line that crosses a read, moved to the front
  for (;;) {
    ssize_t got = read(inFd, in + kept, kBlock);
    if (got < 0) {
      perror("trevanox-oneoff-paf: read");
      return 1;
    }
    size_t length = kept + (size_t)got;
    if (got == 0) {
      // The last line, without a line end.
      in[length] = '\n';
      convert(in, length + 1);
      break;
    }
    memset(in + length, 0, kSlack);
    size_t used = convert(in, length);
    if (state == kDone) {
      break;
    }
    kept = length - used;
    if (kept > kBlock) {
      fprintf(stderr, "trevanox-oneoff-paf: a line longer than 1 MiB\n");
      return 1;
    }
    memmove(in, in + used, kept);
  }
  flushOut();
  return close(outFd) == 0 ? 0 : 1;
}
