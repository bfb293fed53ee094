#pragma once
/// Value-semantics array shared by the host's array classes (MIntArray, MDoubleArray, …).
/// Copies are cheap and need no host call; indexes are checked. Its public members are the host
/// arrays' own; the stand-in reaches the elements as a standard vector through itemsOf.

#include <maya/MStatus.h>

#include <cassert>
#include <initializer_list>
#include <vector>

namespace mhost {

template <class T>
class ArrayOf;
template <class T>
std::vector<T>& itemsOf(ArrayOf<T>& array);
template <class T>
const std::vector<T>& itemsOf(const ArrayOf<T>& array);

template <class T>
class ArrayOf {
 public:
  ArrayOf() = default;
  explicit ArrayOf(unsigned int count, const T& initial = T()) : items_(count, initial) {}
  ArrayOf(const T src[], unsigned int count) : items_(src, src + count) {}

  unsigned int length() const { return static_cast<unsigned int>(items_.size()); }
  MStatus setLength(unsigned int count) {
    items_.resize(count);
    return MS::kSuccess;
  }
  MStatus set(const T& value, unsigned int index) {
    if (index >= items_.size()) return MS::kFailure;
    items_[index] = value;
    return MS::kSuccess;
  }
  MStatus append(const T& value) {
    items_.push_back(value);
    return MS::kSuccess;
  }
  MStatus insert(const T& value, unsigned int index) {
    if (index > items_.size()) return MS::kFailure;
    items_.insert(items_.begin() + index, value);
    return MS::kSuccess;
  }
  MStatus remove(unsigned int index) {
    if (index >= items_.size()) return MS::kFailure;
    items_.erase(items_.begin() + index);
    return MS::kSuccess;
  }
  MStatus clear() {
    items_.clear();
    return MS::kSuccess;
  }
  MStatus copy(const ArrayOf& source) {
    items_ = source.items_;
    return MS::kSuccess;
  }
  MStatus get(T dest[]) const {
    for (size_t i = 0; i < items_.size(); ++i) dest[i] = items_[i];
    return MS::kSuccess;
  }
  void setSizeIncrement(unsigned int) {}
  unsigned int sizeIncrement() const { return 1; }

  T& operator[](unsigned int index) {
    assert(index < items_.size() && "array index out of range");
    return items_[index];
  }
  const T& operator[](unsigned int index) const {
    assert(index < items_.size() && "array index out of range");
    return items_[index];
  }

 private:
  friend std::vector<T>& itemsOf<>(ArrayOf<T>& array);
  friend const std::vector<T>& itemsOf<>(const ArrayOf<T>& array);
  std::vector<T> items_;
};

/// A host array of `items`, for tests (the host's arrays take no initializer lists).
template <class Array, class T>
Array arrayOf(std::initializer_list<T> items) {
  Array array;
  for (const T& item : items) array.append(item);
  return array;
}

/// The elements, for the stand-in's own code and tests.
template <class T>
std::vector<T>& itemsOf(ArrayOf<T>& array) {
  return array.items_;
}
template <class T>
const std::vector<T>& itemsOf(const ArrayOf<T>& array) {
  return array.items_;
}

}  // namespace mhost

/// Declares a host array class over ArrayOf<T> with the host's constructors.
#define MHOST_DECLARE_ARRAY(ClassName, ElementType)                                          \
  class ClassName : public mhost::ArrayOf<ElementType> {                                      \
   public:                                                                                    \
    using mhost::ArrayOf<ElementType>::ArrayOf;                                               \
    ClassName() = default;                                                                    \
    ClassName(const mhost::ArrayOf<ElementType>& other) : mhost::ArrayOf<ElementType>(other) {} \
  }
