/*
 * Holds a command's arguments as a vector of tagged items: integer and floating-point kinds keep
 * doubles in numbers, text and flag kinds keep strings in texts. The add methods append items, and
 * the typed readers look one up by position, check its kind and convert it, reporting trouble
 * through the optional status. Readers of single values take the index by value. Those for arrays,
 * vectors, points and matrices take it by reference and move it past what they read, but only on
 * success, so a caller can walk the list or try another type at the same place.
 */
#include <maya/MArgList.h>

#include <maya/MAngle.h>
#include <maya/MDistance.h>
#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MStringArray.h>
#include <maya/MTime.h>
#include <maya/MVector.h>
#include <mayahost/Access.h>
#include <mayahost/Commands.h>
#include <mayahost/StatusOut.h>
#include <mayahost/Strings.h>

#include <cmath>

const unsigned int MArgList::kInvalidArgIndex = 0xFFFFFFFFu;

namespace {

// Strings count when parseMelNumber accepts them, so "2.5" works where a number is wanted. Flags
// and arrays are refused and leave the value untouched.
bool numberOf(const mhost::ArgItem& item, double* value) {
  switch (item.kind) {
    case mhost::ArgItem::kInt:
    case mhost::ArgItem::kDouble:
      *value = item.numbers.front();
      return true;
    case mhost::ArgItem::kString:
      return mhost::parseMelNumber(item.texts.front(), value);
    default:
      return false;
  }
}

// Numbers of consecutive arguments, or of one number-array argument.
std::vector<double> numbersFrom(const std::vector<mhost::ArgItem>& items, unsigned int& index,
                                unsigned int count, MStatus* status) {
  std::vector<double> out;
  if (index < items.size() &&
      (items[index].kind == mhost::ArgItem::kDoubleArray || items[index].kind == mhost::ArgItem::kIntArray)) {
    out = items[index].numbers;
    // A count of zero accepts an array of any length; otherwise the length has to match exactly.
    if (count && out.size() != count) {
      setStatus(status, MS::kInvalidParameter);
      return {};
    }
    // The whole array is one argument, so the index moves by one however many numbers it held.
    ++index;
    setStatus(status, MS::kSuccess);
    return out;
  }
  // The index moves only after every number has been read: three numbers from index 2 use items 2,
  // 3 and 4 and leave 5, while a bad item leaves it at 2.
  for (unsigned int k = 0; k < count; ++k) {
    double v = 0;
    if (index + k >= items.size() || !numberOf(items[index + k], &v)) {
      setStatus(status, MS::kInvalidParameter);
      return {};
    }
    out.push_back(v);
  }
  index += count;
  setStatus(status, MS::kSuccess);
  return out;
}

}  // namespace

unsigned int MArgList::length(MStatus* status) const {
  setStatus(status, MS::kSuccess);
  return static_cast<unsigned int>(items_.size());
}

// The pointer leads into the vector and stays valid only until the list changes. Callers test it
// for null and can rely on the status being set already.
const mhost::ArgItem* MArgList::item(unsigned int index, MStatus* status) const {
  if (index >= items_.size()) {
    setStatus(status, MS::kInvalidParameter);
    return nullptr;
  }
  setStatus(status, MS::kSuccess);
  return &items_[index];
}

bool MArgList::asBool(unsigned int index, MStatus* status) const {
  const Item* i = item(index, status);
  if (!i) return false;
  // These words are matched in lower case only. Other strings fall through to the number test, so
  // "2" is true, "0" is false and "maybe" is an error.
  if (i->kind == Item::kString) {
    const std::string& t = i->texts.front();
    if (t == "true" || t == "on" || t == "yes") return true;
    if (t == "false" || t == "off" || t == "no") return false;
  }
  double v = 0;
  if (!numberOf(*i, &v)) {
    setStatus(status, MS::kInvalidParameter);
    return false;
  }
  return v != 0.0;
}

int MArgList::asInt(unsigned int index, MStatus* status) const {
  const Item* i = item(index, status);
  double v = 0;
  if (!i) return 0;
  if (!numberOf(*i, &v)) {
    setStatus(status, MS::kInvalidParameter);
    return 0;
  }
  // The fraction is cut off towards zero: 2.9 gives 2 and -2.9 gives -2.
  return static_cast<int>(v);
}

unsigned int MArgList::asUnsigned(unsigned int index, MStatus* status) const {
  // The sign is tested after asInt has cut the fraction, so -0.5 becomes 0 and is accepted. A
  // failure inside asInt gives 0 here too and keeps its status.
  int v = asInt(index, status);
  if (v < 0) {
    setStatus(status, MS::kInvalidParameter);
    return 0;
  }
  return static_cast<unsigned int>(v);
}

double MArgList::asDouble(unsigned int index, MStatus* status) const {
  const Item* i = item(index, status);
  double v = 0;
  if (!i) return 0;
  if (!numberOf(*i, &v)) {
    setStatus(status, MS::kInvalidParameter);
    return 0;
  }
  return v;
}

MString MArgList::asString(unsigned int index, MStatus* status) const {
  const Item* i = item(index, status);
  if (!i) return MString();
  switch (i->kind) {
    case Item::kFlag:
    case Item::kString:
      // A flag comes back with its leading dash, as addFlag stored it.
      return mhost::toMString(i->texts.front());
    case Item::kInt:
    case Item::kDouble:
      return mhost::toMString(mhost::exactNumberText(i->numbers.front()));
    default:
      setStatus(status, MS::kInvalidParameter);
      return MString();
  }
}

MDistance MArgList::asDistance(unsigned int index, MStatus* status) const {
  // The stored number carries no unit, so it is taken in the current UI unit. A failed read gives
  // a zero distance, and only the status tells it from a real one; asAngle and asTime work the
  // same way.
  return MDistance(asDouble(index, status), MDistance::uiUnit());
}

MAngle MArgList::asAngle(unsigned int index, MStatus* status) const {
  return MAngle(asDouble(index, status), MAngle::uiUnit());
}

MTime MArgList::asTime(unsigned int index, MStatus* status) const {
  return MTime(asDouble(index, status), MTime::uiUnit());
}

MStringArray MArgList::asStringArray(unsigned int& index, MStatus* status) const {
  MStringArray out;
  const Item* i = item(index, status);
  if (!i) return out;
  // A single string passes as an array of one, and number arrays are turned into text. A single
  // number is refused.
  if (i->kind == Item::kStringArray || i->kind == Item::kString) {
    for (const std::string& t : i->texts) out.append(mhost::toMString(t));
  } else if (i->kind == Item::kIntArray || i->kind == Item::kDoubleArray) {
    for (double v : i->numbers) out.append(mhost::toMString(mhost::exactNumberText(v)));
  } else {
    setStatus(status, MS::kInvalidParameter);
    return out;
  }
  ++index;
  return out;
}

MIntArray MArgList::asIntArray(unsigned int& index, MStatus* status) const {
  MIntArray out;
  const Item* i = item(index, status);
  if (!i) return out;
  // Unlike asStringArray, this wants a real array and refuses a single value.
  if (i->kind != Item::kIntArray && i->kind != Item::kDoubleArray) {
    setStatus(status, MS::kInvalidParameter);
    return out;
  }
  // Values from a double array lose their fraction here.
  for (double v : i->numbers) out.append(static_cast<int>(v));
  ++index;
  return out;
}

MDoubleArray MArgList::asDoubleArray(unsigned int& index, MStatus* status) const {
  MDoubleArray out;
  const Item* i = item(index, status);
  if (!i) return out;
  if (i->kind != Item::kIntArray && i->kind != Item::kDoubleArray) {
    setStatus(status, MS::kInvalidParameter);
    return out;
  }
  for (double v : i->numbers) out.append(v);
  ++index;
  return out;
}

MVector MArgList::asVector(unsigned int& index, unsigned int numElements, MStatus* status) const {
  std::vector<double> v = numbersFrom(items_, index, numElements, status);
  MVector out;
  // Components that were not read keep their default, so two elements set x and y only; numbers
  // beyond the third are dropped. After a failure the list is empty and the default vector is
  // returned.
  for (size_t k = 0; k < v.size() && k < 3; ++k) out[static_cast<unsigned>(k)] = v[k];
  return out;
}

MPoint MArgList::asPoint(unsigned int& index, unsigned int numElements, MStatus* status) const {
  std::vector<double> v = numbersFrom(items_, index, numElements, status);
  MPoint out;
  // With three elements the fourth component stays as the default MPoint has it.
  for (size_t k = 0; k < v.size() && k < 4; ++k) out[static_cast<unsigned>(k)] = v[k];
  return out;
}

MMatrix MArgList::asMatrix(unsigned int& index, MStatus* status) const {
  std::vector<double> v = numbersFrom(items_, index, 16, status);
  MMatrix out;
  // The sixteen numbers run row by row: element 6 goes to row 1, column 2, as 1 * 4 + 2 = 6. After
  // a failure the default matrix is returned and the status tells.
  if (v.size() == 16) {
    for (unsigned r = 0; r < 4; ++r)
      for (unsigned c = 0; c < 4; ++c) out[r][c] = v[r * 4 + c];
  }
  return out;
}

// Finds the position of the first item matching either name, or kInvalidArgIndex. Names may be
// given with or without a dash, and a null or empty one matches nothing.
unsigned int MArgList::flagIndex(const char* shortFlag, const char* longFlag) const {
  auto bare = [](const char* f) {
    std::string s = f ? f : "";
    return !s.empty() && s[0] == '-' ? s.substr(1) : s;
  };
  std::string s = bare(shortFlag), l = bare(longFlag);
  for (size_t k = 0; k < items_.size(); ++k) {
    if (items_[k].kind != Item::kFlag) continue;
    // Dropping the first character relies on flag items starting with a dash, which addFlag
    // ensures.
    std::string name = items_[k].texts.front().substr(1);
    if ((!s.empty() && name == s) || (!l.empty() && name == l)) return static_cast<unsigned int>(k);
  }
  return kInvalidArgIndex;
}

MStatus MArgList::addArg(bool value) {
  // There is no boolean kind: true is stored as the integer 1 and false as 0.
  return addArg(value ? 1 : 0);
}

MStatus MArgList::addArg(int value) {
  Item i;
  i.kind = Item::kInt;
  i.numbers.push_back(value);
  items_.push_back(i);
  return MS::kSuccess;
}

MStatus MArgList::addArg(double value) {
  Item i;
  i.kind = Item::kDouble;
  i.numbers.push_back(value);
  items_.push_back(i);
  return MS::kSuccess;
}

MStatus MArgList::addArg(const MString& value) {
  Item i;
  i.kind = Item::kString;
  i.texts.push_back(mhost::str(value));
  items_.push_back(i);
  return MS::kSuccess;
}

// Copies the array into one item, so it takes up a single position in the list, even when empty.
MStatus MArgList::addArg(const MIntArray& value) {
  Item i;
  i.kind = Item::kIntArray;
  for (unsigned k = 0; k < value.length(); ++k) i.numbers.push_back(value[k]);
  items_.push_back(i);
  return MS::kSuccess;
}

MStatus MArgList::addArg(const MDoubleArray& value) {
  Item i;
  i.kind = Item::kDoubleArray;
  for (unsigned k = 0; k < value.length(); ++k) i.numbers.push_back(value[k]);
  items_.push_back(i);
  return MS::kSuccess;
}

MStatus MArgList::addArg(const MStringArray& value) {
  Item i;
  i.kind = Item::kStringArray;
  for (unsigned k = 0; k < value.length(); ++k) i.texts.push_back(mhost::str(value[k]));
  items_.push_back(i);
  return MS::kSuccess;
}

MStatus MArgList::addFlag(const MString& flag) {
  std::string f = mhost::str(flag);
  if (f.empty()) return MS::kInvalidParameter;
  Item i;
  i.kind = Item::kFlag;
  // Stores the flag with a dash in every case, so "edit" and "-edit" give the same item.
  i.texts.push_back(f[0] == '-' ? f : "-" + f);
  items_.push_back(i);
  return MS::kSuccess;
}
