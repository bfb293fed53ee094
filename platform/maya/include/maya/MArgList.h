#pragma once
/// The arguments a command was called with, in order: flags ("-n") and values (numbers, strings
/// and arrays). MEL builds one per call; a command reads it directly or through MArgDatabase.

#include <maya/MStatus.h>
#include <maya/MString.h>

#include <string>
#include <vector>

class MIntArray;
class MDoubleArray;
class MStringArray;
class MVector;
class MPoint;
class MMatrix;
class MDistance;
class MAngle;
class MTime;

namespace mhost {
struct Access;
}

class MArgList {
 public:
  static const unsigned int kInvalidArgIndex;

  MArgList() = default;

  unsigned int length(MStatus* status = nullptr) const;
  /// Reading an argument fails (status kInvalidParameter) past the end, for a flag, and when the
  /// value cannot be read as the kind asked for ("abc" as a number).
  bool asBool(unsigned int index, MStatus* status = nullptr) const;
  int asInt(unsigned int index, MStatus* status = nullptr) const;
  unsigned int asUnsigned(unsigned int index, MStatus* status = nullptr) const;
  double asDouble(unsigned int index, MStatus* status = nullptr) const;
  MString asString(unsigned int index, MStatus* status = nullptr) const;
  MDistance asDistance(unsigned int index, MStatus* status = nullptr) const;
  MAngle asAngle(unsigned int index, MStatus* status = nullptr) const;
  MTime asTime(unsigned int index, MStatus* status = nullptr) const;
  /// Array arguments; `index` moves past what was read.
  MStringArray asStringArray(unsigned int& index, MStatus* status = nullptr) const;
  MIntArray asIntArray(unsigned int& index, MStatus* status = nullptr) const;
  MDoubleArray asDoubleArray(unsigned int& index, MStatus* status = nullptr) const;
  /// `numElements` numbers (one array argument or consecutive number arguments).
  MVector asVector(unsigned int& index, unsigned int numElements = 3, MStatus* status = nullptr) const;
  MPoint asPoint(unsigned int& index, unsigned int numElements = 3, MStatus* status = nullptr) const;
  MMatrix asMatrix(unsigned int& index, MStatus* status = nullptr) const;

  /// Position of the flag given by either name (with or without its "-"), or kInvalidArgIndex.
  unsigned int flagIndex(const char* shortFlag, const char* longFlag = nullptr) const;

  MStatus addArg(bool value);
  MStatus addArg(int value);
  MStatus addArg(double value);
  MStatus addArg(const MString& value);
  MStatus addArg(const MIntArray& value);
  MStatus addArg(const MDoubleArray& value);
  MStatus addArg(const MStringArray& value);
  /// Adds a flag ("-name").
  MStatus addFlag(const MString& flag);

 private:
  friend struct mhost::Access;
  friend class MArgParser;
  friend class MArgDatabase;
  /// One argument as the caller gave it.
  struct Item {
    enum Kind { kFlag, kInt, kDouble, kString, kIntArray, kDoubleArray, kStringArray };
    Kind kind = kString;
    std::vector<std::string> texts;  ///< the flag's name with its "-", a string, or the string array
    std::vector<double> numbers;     ///< a number or the number array
  };
  const std::vector<Item>& items() const { return items_; }
  void addItem(const Item& item) { items_.push_back(item); }
  const Item* item(unsigned int index, MStatus* status) const;
  std::vector<Item> items_;
};
