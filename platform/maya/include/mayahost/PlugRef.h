#pragma once
/// A plug as the host keeps it: node, attribute and the logical indices along the attribute's
/// path. MPlug holds one; the rest of the host's records are in Node.h.

#include <array>
#include <cassert>
#include <cstddef>

namespace mhost {

class Node;
class Attribute;

/// Logical indices of the array attributes along a plug's attribute path; -1 where the plug
/// names the array itself (only allowed for the last array on the path).
class Indices {
 public:
  static constexpr int kMax = 6;
  Indices() = default;
  int size() const { return size_; }
  int operator[](int i) const { return values_[static_cast<size_t>(i)]; }
  int& operator[](int i) { return values_[static_cast<size_t>(i)]; }
  void push(int v) {
    assert(size_ < kMax);
    values_[static_cast<size_t>(size_++)] = v;
  }
  void resize(int n, int fill = -1) {
    assert(n <= kMax);
    for (int i = size_; i < n; ++i) values_[static_cast<size_t>(i)] = fill;
    size_ = n;
  }
  bool operator==(const Indices& o) const {
    if (size_ != o.size_) return false;
    for (int i = 0; i < size_; ++i)
      if (values_[static_cast<size_t>(i)] != o.values_[static_cast<size_t>(i)]) return false;
    return true;
  }

 private:
  std::array<int, kMax> values_{};
  int size_ = 0;
};

/// A plug without the MPlug wrapper.
struct PlugRef {
  Node* node = nullptr;
  Attribute* attr = nullptr;
  Indices indices;

  bool valid() const { return node && attr; }
  bool operator==(const PlugRef& o) const { return node == o.node && attr == o.attr && indices == o.indices; }
  /// This plug is `other` or lies inside it (a child or an element of it).
  bool within(const PlugRef& other) const;
  bool overlaps(const PlugRef& other) const { return within(other) || other.within(*this); }
  /// True when every array on the path has an index (the plug names one instance).
  bool fullyIndexed() const;
};

}  // namespace mhost
