#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

#include "files/file_api.hpp"

namespace trevanox {

// Writes blocks to a regular file on a thread of its own, behind their
// maker, each block with writes of its own length as the maker would make
// them (interrupted and short writes retried). Blocks change hands a slot
// of 16 at a time, so that the threads meet once per slot, not per block.
// After the first failed write nothing more is written; failure() says why.
class WriteBehind {
 public:
  static constexpr std::size_t kBlocksPerSlot = 1;
  static constexpr std::size_t kSlots = 4;

  // Blocks of blockSize bytes, written to fd from where it stands.
  WriteBehind(FileApi& files, int fd, std::size_t blockSize);
  // Writes what was handed over, then stops.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // False when there is no memory or no thread for it, or only one
  // processor to run it on.
  bool start();
  // The block to fill next.
  char* block() const { return blockAt(fillSlot_, fillBlock_); }
  // The block's first `length` bytes are to be written; gives the next block.
  char* handOver(std::size_t length);
  // Returns once everything handed over has been written (or given up).
  void drain();
  // The errno of the first write that failed, or 0.
  int failure() const { return failure_.load(std::memory_order_acquire); }

 private:
  struct Slot {
    std::array<std::size_t, kBlocksPerSlot> length{};
    std::size_t count = 0;
  };
  char* blockAt(std::size_t slot, std::size_t block) const {
    return data_.get() + (slot * kBlocksPerSlot + block) * blockSize_;
  }
  void publish();
  void run();

  FileApi& files_;
  const int fd_;
  const std::size_t blockSize_;
  std::unique_ptr<char[]> data_;
  std::array<Slot, kSlots> slots_{};
  std::thread thread_;
  std::atomic<int> failure_{0};

  std::mutex mutex_;
  std::condition_variable published_;  // a slot was handed over, or stop
  std::condition_variable written_;    // a slot was written
  std::size_t produced_ = 0;           // slots handed over, guarded by mutex_
  std::size_t consumed_ = 0;           // slots written, guarded by mutex_
  bool stop_ = false;                  // guarded by mutex_

  // The maker's place, touched only by the maker's thread.
  std::size_t fillSlot_ = 0;
  std::size_t fillBlock_ = 0;
};

}  // namespace trevanox
