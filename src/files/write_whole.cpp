/*
 * Each pass moves on by what was stored: 3 bytes written of 10 leave 7 for the next; a zero length
 * writes nothing.
 */
#include "files/write_whole.hpp"

#include <cerrno>

namespace trevanox {

int writeWhole(FileApi& files, int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t written = files.write(fd, data, length);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return written == 0 ? ENOSPC : errno;
    }
    data += written;
    length -= static_cast<std::size_t>(written);
  }
  return 0;
}

}  // namespace trevanox
