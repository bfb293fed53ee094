/*
 * Wraps one std::mutex, which is not recursive: a thread holding it must unlock before locking
 * again.
 */
#pragma once
/// A mutual-exclusion lock.

#include <mutex>

class MMutexLock {
 public:
  MMutexLock() = default;
  MMutexLock(const MMutexLock&) = delete;
  MMutexLock& operator=(const MMutexLock&) = delete;
  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }
  bool tryLock() { return mutex_.try_lock(); }

 private:
  std::mutex mutex_;
};
