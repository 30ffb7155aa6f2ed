#include "files/existing_list.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <array>
#include <cerrno>

#include "files/list_target.hpp"
#include "text/grouped_number.hpp"

namespace trevanox {

namespace {

// The file open on `fd`, whole, or nothing when a read fails.
std::optional<std::string> readWhole(FileApi& files, int fd, std::size_t size) {
  std::string bytes(size + 1, '\0');  // one more: a file that grew shows it
  std::size_t have = 0;
  while (have < bytes.size()) {
    const ssize_t got = files.read(fd, bytes.data() + have, bytes.size() - have);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return std::nullopt;
    }
    if (got == 0) {
      break;
    }
    have += static_cast<std::size_t>(got);
  }
  bytes.resize(have);
  return bytes;
}

// Lines that hold anything. A list saved as "Unicode" by a Windows editor
// (UTF-16 with its byte order mark) is counted in its 16-bit units.
std::size_t countNames(std::string_view bytes) {
  std::size_t step = 1;
  std::size_t low = 0;  // where, in a unit, its value is
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    step = 2;
    low = bytes[0] == '\xFF' ? 0 : 1;
    bytes.remove_prefix(2);
  }
  std::size_t names = 0;
  bool inLine = false;  // the current line holds something that is no line end
  for (std::size_t at = 0; at + step <= bytes.size(); at += step) {
    const bool wide = step == 2 && bytes[at + 1 - low] != '\0';
    const char c = bytes[at + low];
    if (!wide && (c == '\r' || c == '\n')) {
      // CR LF is one line end: the empty line between them counts nothing.
      names += inLine ? 1 : 0;
      inLine = false;
    } else {
      inLine = true;
    }
  }
  return names + (inLine ? 1 : 0);
}

}  // namespace

std::optional<ExistingList> describeExistingList(std::string_view name, FileApi& files) {
  const ListTarget target = findListTarget(name);
  if (target.kind != ListTarget::Kind::Regular) {
    return std::nullopt;
  }
  ExistingList list;
  list.bytes = static_cast<std::uint64_t>(target.info.st_size);
  list.modified = target.info.st_mtime;
  if (list.bytes > kCountedListMaxBytes) {
    return list;
  }
  // Non-blocking: should another file have taken the name meanwhile, a
  // FIFO's open does not wait for a writer.
  const int fd = files.openat(target.directory.get(), target.entry.c_str(),
                              O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) {
    return list;  // unreadable: its size is still known
  }
  struct stat info {};
  if (files.fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_dev == target.info.st_dev &&
      info.st_ino == target.info.st_ino &&
      static_cast<std::uint64_t>(info.st_size) <= kCountedListMaxBytes) {
    if (const auto bytes = readWhole(files, fd, static_cast<std::size_t>(info.st_size));
        bytes && bytes->size() <= kCountedListMaxBytes) {
      list.counted = true;
      list.names = countNames(*bytes);
      list.bytes = static_cast<std::uint64_t>(info.st_size);
      list.modified = info.st_mtime;
    }
  }
  files.close(fd);
  return list;
}

std::string existingListText(const ExistingList& list, const DigitGrouping& grouping) {
  static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string text =
      list.counted ? groupedNumber(list.names, grouping) + (list.names == 1 ? " name" : " names")
                   : groupedNumber(list.bytes, grouping) + (list.bytes == 1 ? " byte" : " bytes");
  struct tm local {};
  if (::localtime_r(&list.modified, &local) != nullptr) {
    text += ", " + std::to_string(local.tm_mday) + " " +
            kMonths[static_cast<std::size_t>(local.tm_mon) % kMonths.size()] + " " +
            std::to_string(local.tm_year + 1900);
  }
  return text;
}

}  // namespace trevanox
