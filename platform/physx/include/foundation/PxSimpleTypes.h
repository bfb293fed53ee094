#pragma once
/// Fixed-width scalar types of the physics SDK.

#include <cstdint>

namespace physx {

typedef std::int8_t PxI8;
typedef std::uint8_t PxU8;
typedef std::int16_t PxI16;
typedef std::uint16_t PxU16;
typedef std::int32_t PxI32;
typedef std::uint32_t PxU32;
typedef std::int64_t PxI64;
typedef std::uint64_t PxU64;
typedef float PxF32;
typedef double PxF64;
typedef float PxReal;

}  // namespace physx
