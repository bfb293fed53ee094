#pragma once
/// Number conversions with the results that 64-bit Windows code gets. C++ leaves out-of-range
/// float-to-integer conversions undefined; the Windows compiler truncates to a 32-bit integer (any
/// value that does not fit, and NaN, becomes INT32_MIN) and keeps the low 16 bits for a short.

#include <cstdint>

namespace throng {

/// Truncates toward zero; NaN and values outside the 32-bit range give INT32_MIN.
std::int32_t crtToInt32(double value);

/// The low 16 bits of `value` as a signed short (40000 gives -25536).
inline std::int16_t wrapToInt16(std::int32_t value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFFu));
}

/// A float or double cast to short: truncated to 32 bits first, then wrapped to 16 bits.
inline std::int16_t crtToInt16(double value) { return wrapToInt16(crtToInt32(value)); }

}  // namespace throng
