#pragma once
/// The attribute names of a node type (or of one node's dynamic attributes), long and short, in an
/// open-addressing table. A look-up hashes the name once, word by word, and compares text only
/// on an equal hash; it builds no string and allocates nothing, so the per-agent messages and
/// set-up reads stay cheap, and the hash can be reused for a second table.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace mhost {

class Attribute;

/// The hash of a name as the tables use it: a few multiplies over the name's words. A multiply
/// carries a change of its input only upwards, so the high bits depend on every byte: the tables
/// take their slot from them.
inline std::uint64_t nameHash(std::string_view name) {
  constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15ull;
  const char* s = name.data();
  const std::size_t n = name.size();
  std::uint64_t h = n * 0xff51afd7ed558ccdull;
  if (n >= 8) {
    std::uint64_t word;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      std::memcpy(&word, s + i, 8);
      h = (h ^ word) * kOdd;
    }
    if (i < n) {
      std::memcpy(&word, s + n - 8, 8);  // the tail, overlapping the last whole word
      h = (h ^ word) * kOdd;
    }
  } else if (n >= 4) {
    std::uint32_t lo, hi;
    std::memcpy(&lo, s, 4);
    std::memcpy(&hi, s + n - 4, 4);
    h = (h ^ (lo | (static_cast<std::uint64_t>(hi) << 32))) * kOdd;
  } else if (n > 0) {
    const std::uint64_t bytes = static_cast<unsigned char>(s[0]) |
                                (static_cast<std::uint64_t>(static_cast<unsigned char>(s[n / 2])) << 8) |
                                (static_cast<std::uint64_t>(static_cast<unsigned char>(s[n - 1])) << 16);
    h = (h ^ bytes) * kOdd;
  }
  return h;
}

/// Equal texts of equal length `n`, compared a word at a time in line (names are short).
inline bool sameName(const char* a, const char* b, std::size_t n) {
  if (n >= 8) {
    std::uint64_t x, y;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      if (x != y) return false;
    }
    if (i == n) return true;
    std::memcpy(&x, a + n - 8, 8);
    std::memcpy(&y, b + n - 8, 8);
    return x == y;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

class NameTable {
 public:
  /// The attribute of that name, or null. `hash` must be nameHash(name).
  Attribute* find(std::string_view name, std::uint64_t hash) const {
    if (slots_.empty()) return nullptr;
    const Slot* slots = slots_.data();
    for (std::size_t i = home(hash);; i = (i + 1) & mask_) {
      const Slot& slot = slots[i];
      if (!slot.attribute) return nullptr;
      if (slot.hash == hash && slot.name.size() == name.size() &&
          sameName(slot.name.data(), name.data(), name.size()))
        return slot.attribute;
    }
  }
  Attribute* find(std::string_view name) const { return find(name, nameHash(name)); }

  /// Names `attribute` by `name`. A name already taken keeps its attribute unless `replace`.
  void set(const std::string& name, Attribute* attribute, bool replace) {
    const std::uint64_t hash = nameHash(name);
    if (Slot* slot = slotOf(name, hash)) {
      if (replace) slot->attribute = attribute;
      return;
    }
    if ((count_ + 1) * 2 > slots_.size()) grow();
    place(Slot{hash, name, attribute});
    ++count_;
  }
  /// Forgets the names of these attributes.
  void eraseAttributes(const std::vector<Attribute*>& doomed);
  std::size_t size() const { return count_; }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::string name;
    Attribute* attribute = nullptr;
  };
  Slot* slotOf(std::string_view name, std::uint64_t hash) {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = home(hash);; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (!slot.attribute) return nullptr;
      if (slot.hash == hash && slot.name == name) return &slot;
    }
  }
  void place(Slot slot) {
    std::size_t i = home(slot.hash);
    while (slots_[i].attribute) i = (i + 1) & mask_;
    slots_[i] = std::move(slot);
  }
  void grow();
  /// The first slot to look at: the top bits of the hash.
  std::size_t home(std::uint64_t hash) const { return static_cast<std::size_t>(hash >> shift_); }

  std::vector<Slot> slots_;  ///< a power of two in size, at most half full
  std::size_t mask_ = 0;     ///< slots_.size() - 1
  unsigned shift_ = 64;      ///< 64 - log2(slots_.size())
  std::size_t count_ = 0;
};

}  // namespace mhost
