/*
 * Relays file calls inward through a chain of layers, each itself a FileApi holding the next: a
 * call enters at the outermost and stops where an override answers it or the innermost object
 * carries it out.
 */
#pragma once

#include "files/file_api.hpp"

namespace trevanox {

// A FileApi that passes every call on to another: a base for layers that
// change or watch only a few calls.
class ForwardingFileApi : public FileApi {
 public:
  // Keeps only a reference, so `files` must outlive this object.
  explicit ForwardingFileApi(FileApi& files) : files_(files) {}

  // Nothing runs after the inner call, here or below, so the caller still finds errno as that call
  // left it.
  int open(const char* path, int flags, mode_t mode) override {
    return files_.open(path, flags, mode);
  }
  ssize_t read(int fd, void* buffer, std::size_t count) override {
    return files_.read(fd, buffer, count);
  }
  ssize_t write(int fd, const void* buffer, std::size_t count) override {
    return files_.write(fd, buffer, count);
  }
  int close(int fd) override { return files_.close(fd); }
  int fstat(int fd, struct stat* info) override { return files_.fstat(fd, info); }
  int fcntl(int fd, int command, int argument) override {
    return files_.fcntl(fd, command, argument);
  }
  int fchmod(int fd, mode_t mode) override { return files_.fchmod(fd, mode); }
  int fchown(int fd, uid_t owner, gid_t group) override { return files_.fchown(fd, owner, group); }
  int openat(int directory, const char* path, int flags, mode_t mode) override {
    return files_.openat(directory, path, flags, mode);
  }
  int linkat(int fromDirectory, const char* from, int toDirectory, const char* to,
             int flags) override {
    return files_.linkat(fromDirectory, from, toDirectory, to, flags);
  }
  int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) override {
    return files_.renameat(fromDirectory, from, toDirectory, to);
  }
  int unlinkat(int directory, const char* path, int flags) override {
    return files_.unlinkat(directory, path, flags);
  }
  ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) override {
    return files_.pread(fd, buffer, count, offset);
  }
  int ftruncate(int fd, off_t length) override { return files_.ftruncate(fd, length); }
  int fdatasync(int fd) override { return files_.fdatasync(fd); }
  int fsync(int fd) override { return files_.fsync(fd); }
  // Without this override the base's default would run `work` in this process, losing the separate
  // one PosixFileApi forks. When it does fork, whatever a layer stores in its ordinary members
  // during `work` stays in the child.
  int runToItsEnd(const std::function<int()>& work) override { return files_.runToItsEnd(work); }

 protected:
  // Open to derived layers, whose overrides finish a call through it.
  FileApi& files_;
};

}  // namespace trevanox
