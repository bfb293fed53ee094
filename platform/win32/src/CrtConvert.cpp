#include <win32crt/CrtConvert.h>

#include <limits>

namespace throng {

std::int32_t crtToInt32(double value) {
  // The comparisons are false for NaN, which therefore takes the out-of-range answer too.
  if (value > -2147483649.0 && value < 2147483648.0) return static_cast<std::int32_t>(value);
  return std::numeric_limits<std::int32_t>::min();
}

}  // namespace throng
