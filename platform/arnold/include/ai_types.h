// Basic types of the Arnold API.
#pragma once

#include <cstdint>

typedef std::uint8_t AtByte;
typedef std::int32_t AtInt32;
typedef std::uint16_t AtUInt16;
typedef std::uint32_t AtUInt32;
typedef unsigned int AtUInt;

#define AI_API extern "C"
#define AI_EXPORT_LIB extern "C" __attribute__((visibility("default")))

/// The source location that the array setter and getter macros pass on, for messages.
#define __AI_FILE__ __FILE__
#define __AI_LINE__ __LINE__
