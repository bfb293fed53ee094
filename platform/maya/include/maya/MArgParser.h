#pragma once
/// An argument list read against a syntax: which flags were given (by either of their names),
/// their arguments, the command arguments and the objects.

#include <maya/MArgList.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>

#include <string>
#include <vector>

class MDistance;
class MAngle;
class MTime;

namespace mhost {
struct Access;
}

class MArgParser {
 public:
  MArgParser() = default;
  /// Parses at once. On failure *status is kInvalidParameter and errorText() says why, in the
  /// host's words ("Invalid flag: -x").
  MArgParser(const MSyntax& syntax, const MArgList& argList, MStatus* status = nullptr);
  virtual ~MArgParser() = default;

  bool isFlagSet(const char* flag, MStatus* status = nullptr) const;
  bool isEdit(MStatus* status = nullptr) const;
  bool isQuery(MStatus* status = nullptr) const;
  unsigned int numberOfFlagsUsed() const;
  unsigned int numberOfFlagUses(const char* flag) const;

  /// The argument `index` of the flag's first use (query mode: of its only use, when given).
  MStatus getFlagArgument(const char* flag, unsigned int index, bool& result) const;
  MStatus getFlagArgument(const char* flag, unsigned int index, int& result) const;
  MStatus getFlagArgument(const char* flag, unsigned int index, unsigned int& result) const;
  MStatus getFlagArgument(const char* flag, unsigned int index, double& result) const;
  MStatus getFlagArgument(const char* flag, unsigned int index, MString& result) const;
  MStatus getFlagArgument(const char* flag, unsigned int index, MDistance& result) const;
  MStatus getFlagArgument(const char* flag, unsigned int index, MAngle& result) const;
  MStatus getFlagArgument(const char* flag, unsigned int index, MTime& result) const;
  bool flagArgumentBool(const char* flag, unsigned int index, MStatus* status = nullptr) const;
  int flagArgumentInt(const char* flag, unsigned int index, MStatus* status = nullptr) const;
  double flagArgumentDouble(const char* flag, unsigned int index, MStatus* status = nullptr) const;
  MString flagArgumentString(const char* flag, unsigned int index, MStatus* status = nullptr) const;
  /// The arguments of one use of a multi-use flag.
  MStatus getFlagArgumentList(const char* flag, unsigned int use, MArgList& args) const;

  MStatus getCommandArgument(unsigned int index, bool& result) const;
  MStatus getCommandArgument(unsigned int index, int& result) const;
  MStatus getCommandArgument(unsigned int index, double& result) const;
  MStatus getCommandArgument(unsigned int index, MString& result) const;
  MStatus getCommandArgument(unsigned int index, MTime& result) const;
  MStatus getCommandArgument(unsigned int index, MDistance& result) const;
  MStatus getCommandArgument(unsigned int index, MAngle& result) const;
  /// The objects as strings (string-object syntaxes).
  MStatus getObjects(MStringArray& result) const;

 protected:
  struct FlagUse {
    const MSyntax::Flag* flag = nullptr;
    MArgList args;
  };
  const std::vector<FlagUse>& uses() const { return uses_; }
  const MArgList& objectArgs() const { return objects_; }
  const MSyntax& parsedSyntax() const { return syntax_; }

 private:
  friend struct mhost::Access;
  /// Why parsing failed ("" after success).
  const std::string& errorText() const { return error_; }
  const FlagUse* firstUse(const char* flag) const;
  const MArgList::Item* flagItem(const char* flag, unsigned int index, MStatus* status) const;
  MStatus parse(const MArgList& argList);

  MSyntax syntax_;
  std::vector<FlagUse> uses_;
  MArgList commandArgs_;
  MArgList objects_;
  bool query_ = false;
  bool edit_ = false;
  std::string error_;
};
