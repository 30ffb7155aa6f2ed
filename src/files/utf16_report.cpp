#include "files/utf16_report.hpp"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "text/text_encoding.hpp"
#include "text/utf16_decoder.hpp"

namespace trevanox {

struct Utf16ReportApi::Decoder {
  explicit Decoder(Utf16Order order) : utf16(order) {}

  // Turns raw bytes into UTF-8 behind what is still to be handed out.
  void convert(const char* raw, std::size_t length, bool flush) {
    out.erase(0, taken);
    taken = 0;
    utf16.decode(std::string_view(raw, length), flush, out);
  }

  Utf16Decoder utf16;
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
    decoder_ = std::make_unique<Decoder>(order);
    if (!decoder_->utf16.ok()) {
      decoder_.reset();
      errno = EILSEQ;
      return -1;
    }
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
