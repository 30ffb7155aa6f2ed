#include "readers/utf16_report.hpp"

#include <fcntl.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "readers/text_encoding.hpp"

namespace trevanox {

struct Utf16ReportApi::Decoder {
  Decoder(UConverter* fromUtf16, UConverter* toUtf8) : from(fromUtf16), to(toUtf8) {}
  ~Decoder() {
    ucnv_close(from);
    ucnv_close(to);
  }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // Turns raw bytes into UTF-8 behind what is still to be handed out; a
  // character split between two reads waits in the converter. Unpaired
  // surrogates become U+FFFD.
  void convert(const char* raw, std::size_t length, bool flush) {
    out.erase(0, taken);
    taken = 0;
    const char* source = raw;
    const char* const sourceEnd = raw + length;
    for (;;) {
      const std::size_t had = out.size();
      out.resize(had + length * 2 + 16);
      char* target = out.data() + had;
      char* const targetEnd = out.data() + out.size();
      UErrorCode status = U_ZERO_ERROR;
      ucnv_convertEx(to, from, &target, targetEnd, &source, sourceEnd, pivot.data(), &pivotSource,
                     &pivotTarget, pivot.data() + pivot.size(), false, flush, &status);
      out.resize(static_cast<std::size_t>(target - out.data()));
      if (status != U_BUFFER_OVERFLOW_ERROR) {
        return;
      }
    }
  }

  UConverter* from;
  UConverter* to;
  std::array<UChar, 1024> pivot{};
  UChar* pivotSource = pivot.data();
  UChar* pivotTarget = pivot.data();
  std::string out;  // UTF-8 not yet handed out, from `taken` on
  std::size_t taken = 0;
  bool ended = false;
};

Utf16ReportApi::Utf16ReportApi(FileApi& files) : files_(files) {}
Utf16ReportApi::~Utf16ReportApi() = default;

void Utf16ReportApi::restart() {
  state_ = State::Start;
  decoder_.reset();
}

int Utf16ReportApi::open(const char* path, int flags, mode_t mode) {
  restart();
  return files_.open(path, flags, mode);
}

int Utf16ReportApi::fcntl(int fd, int command, int argument) {
  if (command == F_DUPFD || command == F_DUPFD_CLOEXEC) {
    restart();  // the report is one of the program's own descriptors
  }
  return files_.fcntl(fd, command, argument);
}

int Utf16ReportApi::close(int fd) {
  restart();
  return files_.close(fd);
}

ssize_t Utf16ReportApi::read(int fd, void* buffer, std::size_t count) {
  if (state_ == State::Plain) {
    return files_.read(fd, buffer, count);
  }
  if (state_ == State::Start) {
    ssize_t got = files_.read(fd, buffer, count);
    if (got <= 0) {
      return got;  // a failure, or nothing yet: the next read decides
    }
    // The order takes two bytes; a read (a pipe's) may give one. If the
    // next read fails or finds nothing yet, the one byte decides, and is
    // not lost: the failure is the following read's to report.
    if (got == 1 && count > 1) {
      ssize_t more;
      do {
        more = files_.read(fd, static_cast<char*>(buffer) + 1, count - 1);
      } while (more < 0 && errno == EINTR);
      if (more > 0) {
        got += more;
      }
    }
    const Utf16Order order = utf16OrderOf(
        std::string_view(static_cast<const char*>(buffer), static_cast<std::size_t>(got)));
    if (order == Utf16Order::None) {
      state_ = State::Plain;
      return got;
    }
    UErrorCode status = U_ZERO_ERROR;
    UConverter* from =
        ucnv_open(order == Utf16Order::LittleEndian ? "UTF-16LE" : "UTF-16BE", &status);
    UConverter* to = ucnv_open("UTF-8", &status);
    if (U_FAILURE(status)) {
      ucnv_close(from);
      ucnv_close(to);
      errno = EILSEQ;
      return -1;
    }
    decoder_ = std::make_unique<Decoder>(from, to);
    state_ = State::Utf16;
    decoder_->convert(static_cast<const char*>(buffer), static_cast<std::size_t>(got), false);
  }
  Decoder& decoder = *decoder_;
  // Read on until there is UTF-8 to give or the report has ended.
  std::array<char, 4096> raw;
  while (decoder.out.size() == decoder.taken && !decoder.ended) {
    const ssize_t got = files_.read(fd, raw.data(), raw.size());
    if (got < 0) {
      return got;
    }
    decoder.ended = got == 0;
    decoder.convert(raw.data(), static_cast<std::size_t>(got), decoder.ended);
  }
  const std::size_t n = std::min(count, decoder.out.size() - decoder.taken);
  std::memcpy(buffer, decoder.out.data() + decoder.taken, n);
  decoder.taken += n;
  return static_cast<ssize_t>(n);
}

}  // namespace trevanox
