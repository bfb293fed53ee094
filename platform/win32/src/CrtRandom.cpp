#include <win32crt/CrtRandom.h>

#include <cstdint>

namespace throng {
namespace {
// Per thread, as the multithreaded Windows run time keeps it.
thread_local std::uint32_t randState = 1;
}  // namespace

int crtRand() {
  randState = randState * 214013u + 2531011u;
  return static_cast<int>((randState >> 16) & static_cast<std::uint32_t>(kCrtRandMax));
}

void crtSrand(unsigned int seed) { randState = seed; }

}  // namespace throng
