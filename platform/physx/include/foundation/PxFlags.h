#pragma once
/// A set of bits named by the enumerators of one enum (a value type).

#include <foundation/PxSimpleTypes.h>

namespace physx {

template <typename Enum, typename Storage>
class PxFlags {
 public:
  constexpr PxFlags() : bits_(0) {}
  constexpr PxFlags(Enum e) : bits_(static_cast<Storage>(e)) {}  // NOLINT: enumerators convert implicitly
  explicit constexpr PxFlags(Storage bits) : bits_(bits) {}

  constexpr bool isSet(Enum e) const { return (bits_ & static_cast<Storage>(e)) == static_cast<Storage>(e); }
  PxFlags& set(Enum e) {
    bits_ = static_cast<Storage>(bits_ | static_cast<Storage>(e));
    return *this;
  }
  PxFlags& clear(Enum e) {
    bits_ = static_cast<Storage>(bits_ & ~static_cast<Storage>(e));
    return *this;
  }

  constexpr PxFlags operator|(PxFlags f) const { return PxFlags(static_cast<Storage>(bits_ | f.bits_)); }
  constexpr PxFlags operator&(PxFlags f) const { return PxFlags(static_cast<Storage>(bits_ & f.bits_)); }
  PxFlags& operator|=(PxFlags f) { return *this = *this | f; }
  PxFlags& operator&=(PxFlags f) { return *this = *this & f; }
  constexpr bool operator==(PxFlags f) const { return bits_ == f.bits_; }
  constexpr bool operator!=(PxFlags f) const { return bits_ != f.bits_; }
  /// True when any bit is set.
  explicit constexpr operator bool() const { return bits_ != 0; }
  explicit constexpr operator Storage() const { return bits_; }

 private:
  Storage bits_;
};

}  // namespace physx

/// Lets two enumerators of a flag enum combine into its flag set (a | b), as the SDK's flag headers do.
#define PX_FLAGS_OPERATORS(enumtype, storagetype)                                            \
  inline ::physx::PxFlags<enumtype, storagetype> operator|(enumtype a, enumtype b) {         \
    return ::physx::PxFlags<enumtype, storagetype>(a) | ::physx::PxFlags<enumtype, storagetype>(b); \
  }
