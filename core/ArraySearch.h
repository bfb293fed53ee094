#pragma once
/// Linear searches of host arrays from index 0; the first match wins.

#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MObjectArray.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>

#include <cstdint>

namespace throng {

bool containsObject(const MObject& object, const MObjectArray& array);
bool containsString(const MString& text, const MStringArray& array);
/// `value` is unsigned 16-bit and compared zero-extended: 65535 matches 65535, never -1.
bool containsInt(std::uint16_t value, const MIntArray& array);

/// Index of the first equal element, -1 when none.
int indexOfObject(const MObject& object, const MObjectArray& array);
int indexOfString(const MString& text, const MStringArray& array);
/// As containsInt, the index of the first match or -1.
int indexOfInt(std::uint16_t value, const MIntArray& array);

}  // namespace throng
