// The least a conversion that reads and writes in large blocks can cost:
// reads the report with 1 MiB reads and writes as many bytes as the
// finished list holds with 1 MiB writes, in step with the reading, and does
// nothing else. The benchmarks time the converter against it and against
// `cat REPORT > /dev/null`.
//
//   trevanox-floor REPORT LIST OUT [REPORT-BYTES]
//
// LIST is the finished list of that report; OUT gets its bytes, written
// from one block: what a write costs does not depend on the bytes' values.
// REPORT may be a pipe (/dev/stdin); its size is then REPORT-BYTES.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kBlock = 1024 * 1024;

int fail(const char* what, const char* name) {
  std::fprintf(stderr, "trevanox-floor: %s: %s\n", name, what);
  return 1;
}

bool writeBlock(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, data, length);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    data += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: trevanox-floor REPORT LIST OUT [REPORT-BYTES]\n");
    return 2;
  }
  struct stat list {};
  if (stat(argv[2], &list) != 0) {
    return fail(std::strerror(errno), argv[2]);
  }
  const int in = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    return fail(std::strerror(errno), argv[1]);
  }
  std::uint64_t reportBytes = 0;
  if (argc == 5) {
    reportBytes = std::strtoull(argv[4], nullptr, 10);
  } else {
    struct stat report {};
    if (fstat(in, &report) != 0 || !S_ISREG(report.st_mode)) {
      return fail("give REPORT-BYTES for a report that is not a file", argv[1]);
    }
    reportBytes = static_cast<std::uint64_t>(report.st_size);
  }
  const int out = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    return fail(std::strerror(errno), argv[3]);
  }
  const std::uint64_t listBytes = static_cast<std::uint64_t>(list.st_size);
  static char readBlock[kBlock];
  static char listBlock[kBlock];  // (its bytes do not change what a write costs)
  std::uint64_t readTotal = 0;
  std::uint64_t written = 0;
  for (;;) {
    const ssize_t got = read(in, readBlock, kBlock);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return fail(std::strerror(errno), argv[1]);
    }
    if (got == 0) {
      break;
    }
    readTotal += static_cast<std::uint64_t>(got);
    // Whole blocks of the list as far as the report has been read.
    while (written + kBlock <= listBytes &&
           (written + kBlock) * reportBytes <= readTotal * listBytes) {
      if (!writeBlock(out, listBlock, kBlock)) {
        return fail(std::strerror(errno), argv[3]);
      }
      written += kBlock;
    }
  }
  while (written < listBytes) {
    const std::size_t length = listBytes - written < kBlock ? listBytes - written : kBlock;
    if (!writeBlock(out, listBlock, length)) {
      return fail(std::strerror(errno), argv[3]);
    }
    written += length;
  }
  if (close(out) != 0) {
    return fail(std::strerror(errno), argv[3]);
  }
  close(in);
  return 0;
}
