/*
 * A background thread fills a ring of slots with chunks of the file and marks their line ends,
 * while next() hands the chunks out in file order. The counters produced_ and consumed_, guarded
 * by the mutex, decide which side owns a slot, so its contents are used without the lock. start()
 * must succeed before next() is called, or next() would wait forever.
 */
#include "files/read_ahead.hpp"

#include <cerrno>
#include <cstring>
#include <new>

#include "files/byte_scan.hpp"
#include "files/quiet_thread.hpp"

namespace trevanox {

ReadAhead::ReadAhead(FileApi& files, int fd) : files_(files), fd_(fd) {}

ReadAhead::~ReadAhead() {
  if (thread_.joinable()) {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    // The thread looks at stop_ only between slots, so the join lasts until the slot being filled
    // is done.
    freed_.notify_one();
    thread_.join();
  }
}

bool ReadAhead::start() {
  constexpr std::size_t chunks = kSlots * kChunksPerSlot;
  data_.reset(new (std::nothrow) char[chunks * (kChunkSize + kPadding)]);
  bits_.reset(new (std::nothrow) std::uint64_t[chunks * kBitWords]);
  if (!data_ || !bits_) {
    return false;
  }
  // The padding's values mean nothing, but they are read.
  for (std::size_t slot = 0; slot < kSlots; ++slot) {
    for (std::size_t chunk = 0; chunk < kChunksPerSlot; ++chunk) {
      std::memset(chunkData(slot, chunk) + kChunkSize, 0, kPadding);
    }
  }
  return startQuietThread(thread_, [this] { run(); });
}

void ReadAhead::run() {
  for (std::size_t k = 0;; ++k) {
    {
      std::unique_lock lock(mutex_);
      // Slot k may be refilled only once its previous contents are consumed: with two slots, k = 2
      // waits until consumed_ is 1.
      freed_.wait(lock, [&] { return stop_ || k - consumed_ < kSlots; });
      if (stop_) {
        return;
      }
    }
    const std::size_t index = k % kSlots;
    Slot& slot = slots_[index];
    slot.count = 0;
    slot.end = false;
    slot.error = 0;
    while (slot.count < kChunksPerSlot) {
      char* const data = chunkData(index, slot.count);
      ssize_t got;
      do {
        got = files_.read(fd_, data, kChunkSize);
      } while (got < 0 && errno == EINTR);
      // Chunks read before the end or an error stay in the slot and are handed out first.
      if (got <= 0) {
        slot.error = got < 0 ? errno : 0;
        slot.end = true;
        break;
      }
      slot.length[slot.count] = static_cast<std::uint32_t>(got);
      markLineEnds(data, static_cast<std::size_t>(got), chunkBits(index, slot.count));
      ++slot.count;
    }
    {
      const std::lock_guard lock(mutex_);
      ++produced_;
    }
    filled_.notify_one();
    if (slot.end) {
      return;
    }
  }
}

// A chunk's pointers hold only until the following call, which may give the slot back to the
// thread.
ReadAhead::Next ReadAhead::next(Chunk& chunk, int& error) {
  for (;;) {
    if (!holding_) {
      std::unique_lock lock(mutex_);
      filled_.wait(lock, [&] { return produced_ > consumed_; });
      holding_ = true;
      nextChunk_ = 0;
    }
    // Only this thread changes consumed_, so it may read it unlocked.
    const std::size_t index = consumed_ % kSlots;
    const Slot& slot = slots_[index];
    if (nextChunk_ < slot.count) {
      chunk.data = chunkData(index, nextChunk_);
      chunk.length = slot.length[nextChunk_];
      chunk.lineEnds = chunkBits(index, nextChunk_);
      ++nextChunk_;
      return Next::Data;
    }
    // The last slot is never released, so further calls report the same end or error again.
    if (slot.end) {
      error = slot.error;
      return error != 0 ? Next::Failed : Next::End;
    }
    {
      const std::lock_guard lock(mutex_);
      ++consumed_;
    }
    freed_.notify_one();
    holding_ = false;
  }
}

}  // namespace trevanox
