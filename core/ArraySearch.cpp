/*
 * Looks up objects, strings and integers in the host's arrays through one shared linear scan; the
 * contains forms just test whether the index it gives is not negative.
 */
#include "core/ArraySearch.h"

namespace throng {
namespace {

// A 32-bit index: arrays of agents can outgrow a 16-bit counter.
template <class Array, class Value>
int firstIndex(const Array& array, const Value& value) {
  for (unsigned int i = 0; i < array.length(); ++i) {
    if (array[i] == value) return static_cast<int>(i);
  }
  // An empty array comes straight here, as its loop body never runs.
  return -1;
}

}  // namespace

bool containsObject(const MObject& object, const MObjectArray& array) { return firstIndex(array, object) >= 0; }
bool containsString(const MString& text, const MStringArray& array) { return firstIndex(array, text) >= 0; }
// Widening to int first keeps the value between 0 and 65535.
bool containsInt(std::uint16_t value, const MIntArray& array) { return firstIndex(array, int{value}) >= 0; }

int indexOfObject(const MObject& object, const MObjectArray& array) { return firstIndex(array, object); }
int indexOfString(const MString& text, const MStringArray& array) { return firstIndex(array, text); }
int indexOfInt(std::uint16_t value, const MIntArray& array) { return firstIndex(array, int{value}); }

}  // namespace throng
