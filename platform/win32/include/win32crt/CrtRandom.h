#pragma once
/// The Windows C run time's pseudo-random generator. The plug-in relies on its range (0 to 32767)
/// and on its sequence, which glibc's rand() does not give; product code calls these instead.

namespace throng {

/// The largest value crtRand() returns (the Windows RAND_MAX).
constexpr int kCrtRandMax = 0x7FFF;

/// Next value in [0, kCrtRandMax]. Each thread has its own state, which starts at 1 as on Windows,
/// so a thread that never calls crtSrand() sees 41, 18467, 6334, … .
int crtRand();

/// Restarts the calling thread's sequence from `seed` (the state itself, as on Windows).
void crtSrand(unsigned int seed);

}  // namespace throng
