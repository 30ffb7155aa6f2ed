#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "files/file_api.hpp"

namespace trevanox {

// Reads a regular file on a thread of its own, ahead of its user, with the
// same 4096-byte reads the user would make, into a small ring of chunks,
// and marks each chunk's line ends there. Chunks change hands a slot of 16
// at a time, so that the two threads meet (and wait on each other) once
// per slot, not per chunk.
class ReadAhead {
 public:
  static constexpr std::size_t kChunkSize = 4096;
  static constexpr std::size_t kPadding = 64;  // readable bytes behind each chunk
  static constexpr std::size_t kChunksPerSlot = 16;
  static constexpr std::size_t kSlots = 3;
  static constexpr std::size_t kBitWords = kChunkSize / 64;

  struct Chunk {
    char* data = nullptr;
    std::size_t length = 0;
    const std::uint64_t* lineEnds = nullptr;  // one bit per byte, set at CR and LF
  };
  enum class Next { Data, End, Failed };

  // Reads fd from where it stands now. Nothing happens before start().
  ReadAhead(FileApi& files, int fd);
  // Stops the thread, which ends after the read it is in.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // False when there is no memory or no thread for it: then nothing was read.
  bool start();
  // The next chunk, valid until the next call; at the file's end End, after
  // a failed read Failed with its errno. Either stays once reached.
  Next next(Chunk& chunk, int& error);

 private:
  struct Slot {
    std::array<std::uint32_t, kChunksPerSlot> length{};
    std::size_t count = 0;  // chunks holding data
    bool end = false;       // after them the file ended or a read failed
    int error = 0;
  };
  char* chunkData(std::size_t slot, std::size_t chunk) const {
    return data_.get() + (slot * kChunksPerSlot + chunk) * (kChunkSize + kPadding);
  }
  std::uint64_t* chunkBits(std::size_t slot, std::size_t chunk) const {
    return bits_.get() + (slot * kChunksPerSlot + chunk) * kBitWords;
  }
  void run();

  FileApi& files_;
  const int fd_;
  std::unique_ptr<char[]> data_;
  std::unique_ptr<std::uint64_t[]> bits_;
  std::array<Slot, kSlots> slots_{};
  std::thread thread_;

  std::mutex mutex_;
  std::condition_variable filled_;  // a slot was published
  std::condition_variable freed_;   // a slot was given back, or stop
  std::size_t produced_ = 0;        // slots published, guarded by mutex_
  std::size_t consumed_ = 0;        // slots given back, guarded by mutex_
  bool stop_ = false;               // guarded by mutex_

  // The user's place, touched only by the user's thread.
  bool holding_ = false;  // slot consumed_ % kSlots is being handed out
  std::size_t nextChunk_ = 0;
};

}  // namespace trevanox
