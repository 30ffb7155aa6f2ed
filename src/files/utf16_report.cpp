#include "files/utf16_report.hpp"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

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

Utf16ReportApi::Utf16ReportApi(FileApi& files) : ForwardingFileApi(files) {}
Utf16ReportApi::~Utf16ReportApi() = default;

void Utf16ReportApi::restart() {
  state_ = State::Start;
  text_.reset();
  marked_ = false;
  ahead_ = std::string();
  unread_ = {};
  skipped_ = 0;
  raw_ = 0;
  decoded_ = 0;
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

bool Utf16ReportApi::start(int fd, char* sample, std::size_t have) {
  // A read (a pipe's, above all) may give a few bytes: read on until the
  // sample is whole or the report ends. A failure here fails the read that
  // asked: a run that fails makes no list, so the bytes before it count
  // for nothing (and a reader that would have stopped before them, as PAF's
  // does at its end line, must not end as if nothing had gone wrong).
  bool ended = false;
  bool madeBlocking = false;
  while (have < kReportTextSample) {
    const ssize_t more = files_.read(fd, sample + have, kReportTextSample - have);
    if (more > 0) {
      have += static_cast<std::size_t>(more);
    } else if (more == 0) {
      ended = true;
      break;
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN && !madeBlocking && makeBlocking(files_, fd)) {
      // A FIFO opened without waiting: its writer is there, as the first
      // read showed, so reading may wait for it.
      madeBlocking = true;
    } else {
      const int error = errno;
      state_ = State::Plain;
      errno = error;
      return false;
    }
  }
  ahead_.assign(sample, have);
  text_ = reportTextOf(ahead_, ended);
  if (*text_ == ReportText::Utf16LittleEndian || *text_ == ReportText::Utf16BigEndian) {
    decoder_ = std::make_unique<Decoder>(
        *text_ == ReportText::Utf16BigEndian ? Utf16Order::BigEndian : Utf16Order::LittleEndian);
    if (!decoder_->utf16.ok()) {
      decoder_.reset();
      errno = EILSEQ;
      return false;
    }
    marked_ = true;
    decoder_->ended = ended;
    decoder_->convert(ahead_.data(), ahead_.size(), ended);
    // The mark decodes to one of UTF-8, which is no part of the text either.
    decoder_->taken = utf8BomLength(decoder_->out);
    skipped_ = decoder_->taken != 0 ? 2 : 0;
    raw_ = ahead_.size() - skipped_;
    decoded_ = decoder_->out.size() - decoder_->taken;
    ahead_ = std::string();
    state_ = State::Utf16;
    return true;
  }
  unread_ = ahead_;
  if (const std::size_t mark = utf8BomLength(unread_); mark != 0) {
    marked_ = true;
    unread_.remove_prefix(mark);
    skipped_ = mark;
  }
  state_ = State::Ahead;
  return true;
}

ssize_t Utf16ReportApi::handOut(std::string_view& from, void* buffer, std::size_t count) {
  const std::size_t n = std::min(count, from.size());
  std::memcpy(buffer, from.data(), n);
  from.remove_prefix(n);
  return static_cast<ssize_t>(n);
}

ssize_t Utf16ReportApi::read(int fd, void* buffer, std::size_t count) {
  if (state_ == State::Plain) {
    return files_.read(fd, buffer, count);
  }
  if (state_ == State::Start) {
    // Read into memory that is not zero-filled first: a short report costs
    // the pages its bytes are in, not 64 KiB of them.
    const std::unique_ptr<char[]> sample(new char[kReportTextSample]);
    const ssize_t got = files_.read(fd, sample.get(), kReportTextSample);
    if (got <= 0) {
      // A failure (a FIFO's first read tells whether it has a writer), or
      // an empty report: the caller sees it as it is.
      return got;
    }
    if (!start(fd, sample.get(), static_cast<std::size_t>(got))) {
      return -1;
    }
  }
  if (state_ == State::Ahead) {
    if (!unread_.empty() || count == 0) {
      return handOut(unread_, buffer, count);
    }
    ahead_ = std::string();
    state_ = State::Plain;
    return files_.read(fd, buffer, count);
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
    const std::size_t had = decoder.out.size() - decoder.taken;
    decoder.convert(raw.data(), static_cast<std::size_t>(got), decoder.ended);
    raw_ += static_cast<std::uint64_t>(got);
    decoded_ += decoder.out.size() - had;
  }
  std::string_view left(decoder.out);
  left.remove_prefix(decoder.taken);
  const ssize_t n = handOut(left, buffer, count);
  decoder.taken += static_cast<std::size_t>(n);
  return n;
}

}  // namespace trevanox
