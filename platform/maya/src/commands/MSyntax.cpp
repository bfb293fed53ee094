/*
 * Builds the description of a command's syntax: flags with their argument types, plain arguments,
 * object limits and the query and edit switches. Flag names lose one leading dash before they are
 * stored or looked up, so "-r" and "r" name the same flag. A flag has to be added before it can be
 * made multi-use or given full query arguments, because those calls look it up. Input that fails a
 * check leaves the stored syntax as it was.
 */
#include <maya/MSyntax.h>

namespace {

std::string bareFlag(const char* name) {
  std::string s = name ? name : "";
  return !s.empty() && s[0] == '-' ? s.substr(1) : s;
}

}  // namespace

const MSyntax::Flag* MSyntax::findFlag(const std::string& name) const {
  std::string n = !name.empty() && name[0] == '-' ? name.substr(1) : name;
  if (n.empty()) return nullptr;
  for (const Flag& f : flags_) {
    if (f.shortName == n || f.longName == n) return &f;
  }
  return nullptr;
}

MStatus MSyntax::addFlag(const char* shortName, const char* longName, MArgType a1, MArgType a2, MArgType a3,
                         MArgType a4, MArgType a5, MArgType a6) {
  Flag f;
  f.shortName = bareFlag(shortName);
  f.longName = bareFlag(longName);
  if (f.shortName.empty() && f.longName.empty()) return MS::kInvalidParameter;
  // An empty name finds nothing, so a flag with a single name passes; a clash with either name of
  // an earlier flag fails.
  if (findFlag(f.shortName) || findFlag(f.longName)) return MS::kFailure;
  for (MArgType a : {a1, a2, a3, a4, a5, a6}) {
    // The first kNoArg ends the list: (kLong, kNoArg, kDouble) gives a flag with one argument.
    if (a == kNoArg) break;
    if (a <= kNoArg || a >= kLastArgType) return MS::kInvalidParameter;
    f.args.push_back(a);
  }
  flags_.push_back(f);
  return MS::kSuccess;
}

MStatus MSyntax::makeFlagMultiUse(const char* flagName) {
  const Flag* f = findFlag(bareFlag(flagName));
  if (!f) return MS::kFailure;
  const_cast<Flag*>(f)->multiUse = true;
  return MS::kSuccess;
}

MStatus MSyntax::makeFlagQueryWithFullArgs(const char* flagName, bool queryWithFullArgs) {
  const Flag* f = findFlag(bareFlag(flagName));
  if (!f) return MS::kFailure;
  const_cast<Flag*>(f)->queryWithFullArgs = queryWithFullArgs;
  return MS::kSuccess;
}

MStatus MSyntax::addArg(MArgType argType) {
  if (argType <= kNoArg || argType >= kLastArgType) return MS::kInvalidParameter;
  commandArgs_.push_back(argType);
  return MS::kSuccess;
}

MStatus MSyntax::setObjectType(MObjectFormat objectFormat, unsigned int minimumObjects,
                               unsigned int maximumObjects) {
  if (objectFormat <= kInvalidObjectFormat || objectFormat >= kLastObjectFormat ||
      minimumObjects > maximumObjects)
    return MS::kInvalidParameter;
  objectFormat_ = objectFormat;
  minObjects_ = minimumObjects;
  maxObjects_ = maximumObjects;
  return MS::kSuccess;
}

MStatus MSyntax::setMinObjects(unsigned int minimumObjects) {
  // Keeps minimum <= maximum, so raising both limits means raising the maximum first.
  if (minimumObjects > maxObjects_) return MS::kInvalidParameter;
  minObjects_ = minimumObjects;
  return MS::kSuccess;
}

MStatus MSyntax::setMaxObjects(unsigned int maximumObjects) {
  if (maximumObjects < minObjects_) return MS::kInvalidParameter;
  maxObjects_ = maximumObjects;
  return MS::kSuccess;
}

void MSyntax::useSelectionAsDefault(bool useSelection) {
  selectionAsDefault_ = useSelection;
}
void MSyntax::enableQuery(bool supportsQuery) {
  query_ = supportsQuery;
}
void MSyntax::enableEdit(bool supportsEdit) {
  edit_ = supportsEdit;
}
