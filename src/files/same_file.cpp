/*
 * Compares files by device and inode as stat() gives them, so symlinks are followed and a name
 * that stat() cannot resolve matches no file.
 */
#include "files/same_file.hpp"

#include <sys/stat.h>

#include <string>

namespace trevanox {

bool namesSameFile(std::string_view first, std::string_view second) {
  // Equal names match even when nothing exists under them.
  if (first == second) {
    return true;
  }
  struct stat a {};
  struct stat b {};
  return ::stat(std::string(first).c_str(), &a) == 0 &&
         ::stat(std::string(second).c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

bool nameReaches(std::string_view name, const FileIdentity& file) {
  struct stat info {};
  return ::stat(std::string(name).c_str(), &info) == 0 && identityOf(info) == file;
}

}  // namespace trevanox
