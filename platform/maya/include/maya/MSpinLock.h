#pragma once
/// A lock that spins briefly instead of sleeping.

#include <atomic>
#include <thread>

class MSpinLock {
 public:
  MSpinLock() = default;
  MSpinLock(const MSpinLock&) = delete;
  MSpinLock& operator=(const MSpinLock&) = delete;
  void lock() {
    while (flag_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
  }
  void unlock() { flag_.clear(std::memory_order_release); }
  bool tryLock() { return !flag_.test_and_set(std::memory_order_acquire); }

 private:
  std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
};
