#pragma once
/// Asking the processor for cache lines ahead of their use: for loops over a crowd's records, which
/// do not stay in the cache from one pass to the next. Neither function reads the memory, so either
/// may be given the address of a record that is gone.

#include <cstddef>

namespace throng {

/// Asks for the cache line of `at`. Written out in assembly on x86-64: the compiler drops a prefetch
/// builtin whose address it can see no later use of.
inline void prefetchLine(const void* at) {
#if defined(__x86_64__)
  asm volatile("prefetcht0 (%0)" : : "r"(at));
#else
  __builtin_prefetch(at);
#endif
}

/// Asks for the cache lines of [at, at + bytes).
inline void prefetchSpan(const void* at, size_t bytes) {
  const char* begin = static_cast<const char*>(at);
  for (const char* line = begin; line < begin + bytes; line += 64) prefetchLine(line);
}

}  // namespace throng
