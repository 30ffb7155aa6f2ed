/*
 * The maker fills blocks in a ring of slots while run() writes them out in the same order on a
 * second thread. handOver() notes a block's length and publish() passes on a full slot; produced_
 * and consumed_ decide which side may touch it. start() must have returned true before blocks are
 * filled.
 */
#include "files/write_behind.hpp"

#include <sched.h>

#include <cerrno>
#include <new>

#include "files/quiet_thread.hpp"
#include "files/write_whole.hpp"

namespace trevanox {

WriteBehind::WriteBehind(FileApi& files, int fd, std::size_t blockSize)
    : files_(files), fd_(fd), blockSize_(blockSize) {}

WriteBehind::~WriteBehind() {
  if (thread_.joinable()) {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    published_.notify_one();
    thread_.join();
  }
}

namespace {

// On one processor the thread would only take turns with its maker.
bool mayRunBesideUs() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  return ::sched_getaffinity(0, sizeof cpus, &cpus) != 0 || CPU_COUNT(&cpus) > 1;
}

}  // namespace

bool WriteBehind::start() {
  if (!mayRunBesideUs()) {
    return false;
  }
  data_.reset(new (std::nothrow) char[kSlots * kBlocksPerSlot * blockSize_]);
  return data_ && startQuietThread(thread_, [this] { run(); });
}

char* WriteBehind::handOver(std::size_t length) {
  slots_[fillSlot_].length[fillBlock_] = length;
  if (++fillBlock_ == kBlocksPerSlot) {
    publish();
  }
  return block();
}

void WriteBehind::publish() {
  slots_[fillSlot_].count = fillBlock_;
  // Length and count are stored before the lock is taken, so the thread sees them once it sees
  // produced_ raised.
  std::unique_lock lock(mutex_);
  ++produced_;
  published_.notify_one();
  // The next slot is filled once the thread has written it out.
  written_.wait(lock, [&] { return produced_ - consumed_ < kSlots; });
  // With produced_ 4 and consumed_ 0 the maker waits; once consumed_ is 1, it refills slot 4 % 4 =
  // 0.
  fillSlot_ = produced_ % kSlots;
  fillBlock_ = 0;
}

void WriteBehind::drain() {
  if (fillBlock_ > 0) {
    publish();
  }
  std::unique_lock lock(mutex_);
  written_.wait(lock, [&] { return consumed_ == produced_; });
}

void WriteBehind::run() {
  for (std::size_t k = 0;; ++k) {
    {
      std::unique_lock lock(mutex_);
      published_.wait(lock, [&] { return stop_ || produced_ > k; });
      if (produced_ == k) {
        return;  // stopped, with everything written
      }
    }
    const std::size_t index = k % kSlots;
    const Slot& slot = slots_[index];
    // After a failure blocks are skipped, yet the slot still counts as consumed; otherwise
    // publish() and drain() could wait forever.
    for (std::size_t block = 0; block < slot.count && failure() == 0; ++block) {
      if (const int error = writeWhole(files_, fd_, blockAt(index, block), slot.length[block])) {
        failure_.store(error, std::memory_order_release);
      }
    }
    {
      const std::lock_guard lock(mutex_);
      ++consumed_;
    }
    written_.notify_one();
  }
}

}  // namespace trevanox
