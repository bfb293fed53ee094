#pragma once
/// What a command accepts: flags with a short and a long name and typed arguments, command
/// arguments, objects, and query and edit modes. The host checks a call against its command's
/// syntax before the command runs: an unknown flag or a bad argument fails the call and the
/// command's doIt is never called.

#include <maya/MStatus.h>
#include <maya/MString.h>

#include <climits>
#include <string>
#include <vector>

namespace mhost {
struct Access;
}

class MSyntax {
 public:
  enum MArgType {
    kInvalidArgType,
    kNoArg,
    kBoolean,
    kLong,
    kDouble,
    kString,
    kUnsigned,
    kDistance,
    kAngle,
    kTime,
    kSelectionItem,
    kLastArgType
  };
  enum MObjectFormat { kInvalidObjectFormat, kNone, kStringObjects, kSelectionList, kLastObjectFormat };

  MSyntax() = default;

  /// Adds a flag taking up to six arguments (kNoArg ends the list). Names are given with their
  /// "-" ("-n", "-name"); a name already taken fails with kFailure.
  MStatus addFlag(const char* shortName, const char* longName, MArgType argType1 = kNoArg,
                  MArgType argType2 = kNoArg, MArgType argType3 = kNoArg, MArgType argType4 = kNoArg,
                  MArgType argType5 = kNoArg, MArgType argType6 = kNoArg);
  /// The flag may be given more than once; each use keeps its own arguments.
  MStatus makeFlagMultiUse(const char* flagName);
  /// In query mode the flag still takes its arguments.
  MStatus makeFlagQueryWithFullArgs(const char* flagName, bool queryWithFullArgs);
  /// A command argument, read before the objects.
  MStatus addArg(MArgType argType);
  MStatus setObjectType(MObjectFormat objectFormat, unsigned int minimumObjects = 0,
                        unsigned int maximumObjects = UINT_MAX);
  MStatus setMinObjects(unsigned int minimumObjects);
  MStatus setMaxObjects(unsigned int maximumObjects);
  /// Without objects on the call, the active selection stands for them.
  void useSelectionAsDefault(bool useSelection);
  void enableQuery(bool supportsQuery = true);
  void enableEdit(bool supportsEdit = true);
  bool canQuery() const { return query_; }
  bool canEdit() const { return edit_; }
  MObjectFormat objectFormat() const { return objectFormat_; }
  unsigned int minObjects() const { return minObjects_; }
  unsigned int maxObjects() const { return maxObjects_; }
  bool selectionAsDefault() const { return selectionAsDefault_; }

 private:
  friend struct mhost::Access;
  friend class MArgParser;
  friend class MArgDatabase;
  /// The host's view of the syntax.
  struct Flag {
    std::string shortName;  ///< without "-"
    std::string longName;
    std::vector<MArgType> args;
    bool multiUse = false;
    bool queryWithFullArgs = false;
  };
  const std::vector<Flag>& flags() const { return flags_; }
  /// The flag named by either name, with or without "-"; null when there is none.
  const Flag* findFlag(const std::string& name) const;
  const std::vector<MArgType>& commandArgs() const { return commandArgs_; }

  std::vector<Flag> flags_;
  std::vector<MArgType> commandArgs_;
  MObjectFormat objectFormat_ = kNone;
  unsigned int minObjects_ = 0;
  unsigned int maxObjects_ = UINT_MAX;
  bool selectionAsDefault_ = false;
  bool query_ = false;
  bool edit_ = false;
};
