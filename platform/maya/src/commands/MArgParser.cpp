/*
 * Checks a command's arguments against its syntax and keeps the converted values for typed reads.
 * The constructor parses once: it looks for the query and edit flags, gathers the other flags with
 * their arguments, fills the command arguments from what remains and treats the rest as objects.
 * The first failure ends parsing and leaves its text in error_. Flag reads go through firstUse and
 * flagItem, while command arguments are read with MArgList's own converters. Recorded uses point
 * at the flag entries of the syntax, and lookups compare those pointers instead of names.
 */
#include <maya/MArgParser.h>

#include <maya/MAngle.h>
#include <maya/MDistance.h>
#include <maya/MTime.h>
#include <mayahost/Access.h>
#include <mayahost/Commands.h>
#include <mayahost/Strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

using Item = mhost::ArgItem;

// Removes one leading dash, so callers may pass "-size" or "size"; null becomes an empty name.
std::string bare(const char* name) {
  std::string s = name ? name : "";
  return !s.empty() && s[0] == '-' ? s.substr(1) : s;
}

std::string lower(std::string s) {
  // Going through unsigned char matters, because tolower is undefined for negative values other
  // than EOF.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

const char* typeWords(MSyntax::MArgType type) {
  switch (type) {
    case MSyntax::kBoolean:
      return "a boolean";
    case MSyntax::kLong:
      return "an integer";
    case MSyntax::kUnsigned:
      return "a non-negative integer";
    case MSyntax::kDouble:
    case MSyntax::kDistance:
    case MSyntax::kAngle:
    case MSyntax::kTime:
      return "a number";
    default:
      return "a string";
  }
}

// Serves both error messages and the conversion of numbers to text. Arrays are only named, not
// listed.
std::string itemText(const Item& item) {
  switch (item.kind) {
    case Item::kInt:
    case Item::kDouble:
      return mhost::exactNumberText(item.numbers.front());
    case Item::kIntArray:
    case Item::kDoubleArray:
    case Item::kStringArray:
      return "an array";
    default:
      return item.texts.front();
  }
}

// Converts an argument to what the type takes; false when it cannot be one.
bool convert(const Item& given, MSyntax::MArgType type, Item* out) {
  // An array of one value (a command substitution that found one thing) stands for that value.
  Item single = given;
  if (given.kind == Item::kIntArray || given.kind == Item::kDoubleArray || given.kind == Item::kStringArray) {
    const size_t count = given.kind == Item::kStringArray ? given.texts.size() : given.numbers.size();
    // An integer array holding just 7 goes on as the integer 7; an empty array or one with two
    // values cannot stand for a single argument.
    if (count != 1) return false;
    single.kind = given.kind == Item::kStringArray  ? Item::kString
                  : given.kind == Item::kIntArray   ? Item::kInt
                                                    : Item::kDouble;
  }
  const Item& in = single;
  if (in.kind == Item::kFlag) return false;
  double number = 0;
  // The comma expression stores the number and yields true; a string counts as a number only if it
  // parses as one.
  bool isNumber = in.kind != Item::kString ? (number = in.numbers.front(), true)
                                           : mhost::parseMelNumber(in.texts.front(), &number);
  switch (type) {
    case MSyntax::kBoolean: {
      // Only strings can get here, since the other kinds are numbers by now, so reading texts is
      // valid. The words match in any case, unlike in MArgList::asBool.
      if (!isNumber) {
        std::string t = lower(in.texts.front());
        if (t == "true" || t == "on" || t == "yes") {
          number = 1;
        } else if (t == "false" || t == "off" || t == "no") {
          number = 0;
        } else {
          return false;
        }
      }
      out->kind = Item::kInt;
      // Any number other than zero becomes 1, so 5 is stored as 1.
      out->numbers = {number != 0.0 ? 1.0 : 0.0};
      return true;
    }
    case MSyntax::kLong:
    case MSyntax::kUnsigned:
      // Whole numbers only: 2.5 is refused, not cut, and NaN fails the floor comparison. The limit
      // lets the value fit an int later, and it holds for unsigned types as well.
      if (!isNumber || number != std::floor(number) || std::fabs(number) > 2147483647.0) return false;
      if (type == MSyntax::kUnsigned && number < 0) return false;
      out->kind = Item::kInt;
      out->numbers = {number};
      return true;
    case MSyntax::kDouble:
    case MSyntax::kDistance:
    case MSyntax::kAngle:
    case MSyntax::kTime:
      if (!isNumber) return false;
      out->kind = Item::kDouble;
      out->numbers = {number};
      return true;
    default:
      out->kind = Item::kString;
      // Every remaining kind can be written as text, so a number given for a string argument is
      // accepted: 0.25 becomes "0.25".
      out->texts = {itemText(in)};
      return true;
  }
}

}  // namespace

MArgParser::MArgParser(const MSyntax& syntax, const MArgList& argList, MStatus* status) : syntax_(syntax) {
  MStatus s = parse(argList);
  if (status) *status = s;
}

MStatus MArgParser::parse(const MArgList& argList) {
  const std::vector<Item>& items = argList.items();
  // Notes the message and gives back the status in one step, so each error exit is a single
  // return.
  auto fail = [this](const std::string& text) {
    error_ = text;
    return MStatus(MS::kInvalidParameter);
  };
  auto isModeFlag = [this](const Item& item, const char* s, const char* l, bool allowed) {
    if (item.kind != Item::kFlag || !allowed) return false;
    std::string n = item.texts.front().substr(1);
    // A syntax that defines its own flag under one of these names wins; the flag is then handled
    // as an ordinary one.
    return (n == s || n == l) && !syntax_.findFlag(n);
  };
  // Query and edit change how many arguments the other flags take, wherever they stand.
  for (const Item& item : items) {
    // The modes have to be known before the main loop, because a query flag at the end of the line
    // still changes what the flags before it take.
    if (isModeFlag(item, "q", "query", syntax_.canQuery())) query_ = true;
    if (isModeFlag(item, "e", "edit", syntax_.canEdit())) edit_ = true;
  }
  std::vector<Item> positional;
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    if (item.kind != Item::kFlag) {
      positional.push_back(item);
      continue;
    }
    if (isModeFlag(item, "q", "query", syntax_.canQuery()) ||
        isModeFlag(item, "e", "edit", syntax_.canEdit()))
      continue;
    const MSyntax::Flag* flag = syntax_.findFlag(item.texts.front());
    if (!flag) return fail("Invalid flag: " + item.texts.front());
    FlagUse use;
    use.flag = flag;
    // In query mode a flag takes no arguments unless it is marked queryWithFullArgs. A value
    // standing after such a flag therefore counts as positional.
    size_t wanted = query_ && !flag->queryWithFullArgs ? 0 : flag->args.size();
    for (size_t k = 0; k < wanted; ++k) {
      // A flag item never serves as an argument, so the next flag ends the list and a shortage is
      // reported.
      if (i + 1 >= items.size() || items[i + 1].kind == Item::kFlag) {
        return fail("Flag " + item.texts.front() + " needs " + std::to_string(wanted) +
                    (wanted == 1 ? " argument" : " arguments"));
      }
      // Moves the outer loop's index as well, so the argument is not seen again as a positional
      // one.
      ++i;
      Item converted;
      if (!convert(items[i], flag->args[k], &converted)) {
        return fail("Invalid argument for flag " + item.texts.front() + ": '" + itemText(items[i]) +
                    "' is not " + typeWords(flag->args[k]));
      }
      use.args.addItem(converted);
    }
    // For a flag that is not multi-use the last use wins: after a first use with 1 and a second
    // with 2, only the 2 is kept.
    if (!flag->multiUse) {
      uses_.erase(
          std::remove_if(uses_.begin(), uses_.end(), [flag](const FlagUse& u) { return u.flag == flag; }),
          uses_.end());
    }
    uses_.push_back(use);
  }
  const std::vector<MSyntax::MArgType>& wantedArgs = syntax_.commandArgs();
  size_t next = 0;
  // Positional values fill the declared command arguments first. With one declared and three
  // given, the first is the argument and the other two are objects.
  for (MSyntax::MArgType type : wantedArgs) {
    if (next >= positional.size()) {
      // A query may leave command arguments out, but those it does give are still converted and
      // checked.
      if (query_) break;
      return fail("Not enough arguments: " + std::to_string(wantedArgs.size()) + " needed");
    }
    Item converted;
    if (!convert(positional[next], type, &converted))
      return fail("Invalid argument: '" + itemText(positional[next]) + "' is not " + typeWords(type));
    commandArgs_.addItem(converted);
    ++next;
  }
  unsigned int objectCount = 0;
  for (; next < positional.size(); ++next) {
    const Item& item = positional[next];
    // Reached only with values left over, so a syntax without objects still accepts a line whose
    // values were all used up.
    if (syntax_.objectFormat() == MSyntax::kNone) return fail("Too many objects or values.");
    // Each name in the array becomes an object of its own, and an empty array adds none.
    if (item.kind == Item::kStringArray) {
      for (const std::string& t : item.texts) {
        objects_.addArg(mhost::toMString(t));
        ++objectCount;
      }
      continue;
    }
    Item converted;
    // Numbers are kept as text, so objects_ holds strings only. Number arrays pass only if they
    // hold one value.
    if (!convert(item, MSyntax::kString, &converted)) return fail("Invalid object: " + itemText(item));
    objects_.addItem(converted);
    ++objectCount;
  }
  // The limits apply to the count after arrays were spread out: one array of three names counts as
  // three objects.
  if (objectCount > syntax_.maxObjects()) return fail("Too many objects or values.");
  // Too few objects pass in query mode, or when none was given and the selection can stand in.
  // With a minimum of two and the selection allowed, none is accepted but one is an error.
  if (objectCount < syntax_.minObjects() && !(objectCount == 0 && syntax_.selectionAsDefault()) && !query_)
    return fail("Not enough objects or values.");
  return MS::kSuccess;
}

// Returns the earliest recorded use, or null when the flag is unknown to the syntax or was not
// given. For multi-use flags the later uses are reached through getFlagArgumentList.
const MArgParser::FlagUse* MArgParser::firstUse(const char* flag) const {
  const MSyntax::Flag* f = syntax_.findFlag(bare(flag));
  if (!f) return nullptr;
  for (const FlagUse& u : uses_) {
    if (u.flag == f) return &u;
  }
  return nullptr;
}

bool MArgParser::isFlagSet(const char* flag, MStatus* status) const {
  if (status) *status = MS::kSuccess;
  return firstUse(flag) != nullptr;
}

bool MArgParser::isEdit(MStatus* status) const {
  if (status) *status = MS::kSuccess;
  return edit_;
}

bool MArgParser::isQuery(MStatus* status) const {
  if (status) *status = MS::kSuccess;
  return query_;
}

// Counts distinct flags: one given twice and another given once make 2. The built-in query and
// edit flags are not recorded as uses and so do not count.
unsigned int MArgParser::numberOfFlagsUsed() const {
  std::vector<const MSyntax::Flag*> seen;
  for (const FlagUse& u : uses_) {
    if (std::find(seen.begin(), seen.end(), u.flag) == seen.end()) seen.push_back(u.flag);
  }
  return static_cast<unsigned int>(seen.size());
}

unsigned int MArgParser::numberOfFlagUses(const char* flag) const {
  const MSyntax::Flag* f = syntax_.findFlag(bare(flag));
  unsigned int n = 0;
  // The test for f makes an unknown flag count zero.
  for (const FlagUse& u : uses_) n += u.flag == f && f ? 1 : 0;
  return n;
}

// An absent flag and an index beyond its arguments both give null with kFailure, so callers cannot
// tell them apart by status. The index counts within the first use only.
const MArgList::Item* MArgParser::flagItem(const char* flag, unsigned int index, MStatus* status) const {
  const FlagUse* u = firstUse(flag);
  if (!u || index >= u->args.items().size()) {
    if (status) *status = MS::kFailure;
    return nullptr;
  }
  if (status) *status = MS::kSuccess;
  return &u->args.items()[index];
}

MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, bool& result) const {
  MStatus s;
  const Item* i = flagItem(flag, index, &s);
  // Arguments declared boolean are already 1 or 0 after convert. For one kept as a string, the
  // test is whether the text is non-empty.
  if (i) result = i->kind == Item::kString ? !i->texts.front().empty() : i->numbers.front() != 0.0;
  return s;
}

MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, int& result) const {
  MStatus s;
  const Item* i = flagItem(flag, index, &s);
  if (!i) return s;
  double v = 0;
  // For numbers the comma expression stores the value and yields false, so the error return is
  // taken only when a string does not parse. The result is not touched in that case.
  if (i->kind == Item::kString ? !mhost::parseMelNumber(i->texts.front(), &v)
                               : (v = i->numbers.front(), false))
    return MS::kInvalidParameter;
  // An argument declared as a double loses its fraction here: 2.9 reads as 2.
  result = static_cast<int>(v);
  return s;
}

MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, unsigned int& result) const {
  int v = 0;
  MStatus s = getFlagArgument(flag, index, v);
  // A negative value is refused before the cast, which would turn it into a large positive number.
  if (s && v < 0) return MS::kInvalidParameter;
  if (s) result = static_cast<unsigned int>(v);
  return s;
}

MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, double& result) const {
  MStatus s;
  const Item* i = flagItem(flag, index, &s);
  if (!i) return s;
  double v = 0;
  if (i->kind == Item::kString ? !mhost::parseMelNumber(i->texts.front(), &v)
                               : (v = i->numbers.front(), false))
    return MS::kInvalidParameter;
  result = v;
  return s;
}

MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, MString& result) const {
  MStatus s;
  const Item* i = flagItem(flag, index, &s);
  if (!i) return s;
  // convert leaves integers, doubles and strings only, so the array wording of itemText does not
  // come up here.
  result = mhost::toMString(itemText(*i));
  return s;
}

MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, MDistance& result) const {
  double v = 0;
  MStatus s = getFlagArgument(flag, index, v);
  // The number is taken in the current UI unit, and the result stays as it was when the read
  // fails. Angles and times follow the same pattern.
  if (s) result = MDistance(v, MDistance::uiUnit());
  return s;
}

MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, MAngle& result) const {
  double v = 0;
  MStatus s = getFlagArgument(flag, index, v);
  if (s) result = MAngle(v, MAngle::uiUnit());
  return s;
}

MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, MTime& result) const {
  double v = 0;
  MStatus s = getFlagArgument(flag, index, v);
  if (s) result = MTime(v, MTime::uiUnit());
  return s;
}

// The flagArgument readers return the value itself and fall back to false, zero or an empty
// string. Only the status separates that from a real value.
bool MArgParser::flagArgumentBool(const char* flag, unsigned int index, MStatus* status) const {
  bool v = false;
  MStatus s = getFlagArgument(flag, index, v);
  if (status) *status = s;
  return v;
}

int MArgParser::flagArgumentInt(const char* flag, unsigned int index, MStatus* status) const {
  int v = 0;
  MStatus s = getFlagArgument(flag, index, v);
  if (status) *status = s;
  return v;
}

double MArgParser::flagArgumentDouble(const char* flag, unsigned int index, MStatus* status) const {
  double v = 0;
  MStatus s = getFlagArgument(flag, index, v);
  if (status) *status = s;
  return v;
}

MString MArgParser::flagArgumentString(const char* flag, unsigned int index, MStatus* status) const {
  MString v;
  MStatus s = getFlagArgument(flag, index, v);
  if (status) *status = s;
  return v;
}

// Here the number counts uses of this one flag from zero, not arguments, and the whole argument
// list of that use is copied out.
MStatus MArgParser::getFlagArgumentList(const char* flag, unsigned int use, MArgList& args) const {
  const MSyntax::Flag* f = syntax_.findFlag(bare(flag));
  unsigned int n = 0;
  for (const FlagUse& u : uses_) {
    if (u.flag != f || !f) continue;
    // The counter goes up for every use of the flag, matching or not, so use 1 picks the second
    // one.
    if (n++ == use) {
      args = u.args;
      return MS::kSuccess;
    }
  }
  return MS::kFailure;
}

MStatus MArgParser::getCommandArgument(unsigned int index, bool& result) const {
  MStatus s;
  // Unlike the flag reads, this overwrites the result even on failure, with the fallback of the
  // MArgList reader. The other getCommandArgument versions do the same, so check the status before
  // using the value.
  result = commandArgs_.asBool(index, &s);
  return s;
}

MStatus MArgParser::getCommandArgument(unsigned int index, int& result) const {
  MStatus s;
  result = commandArgs_.asInt(index, &s);
  return s;
}

MStatus MArgParser::getCommandArgument(unsigned int index, double& result) const {
  MStatus s;
  result = commandArgs_.asDouble(index, &s);
  return s;
}

MStatus MArgParser::getCommandArgument(unsigned int index, MString& result) const {
  MStatus s;
  result = commandArgs_.asString(index, &s);
  return s;
}

MStatus MArgParser::getCommandArgument(unsigned int index, MTime& result) const {
  MStatus s;
  result = commandArgs_.asTime(index, &s);
  return s;
}

MStatus MArgParser::getCommandArgument(unsigned int index, MDistance& result) const {
  MStatus s;
  result = commandArgs_.asDistance(index, &s);
  return s;
}

MStatus MArgParser::getCommandArgument(unsigned int index, MAngle& result) const {
  MStatus s;
  result = commandArgs_.asAngle(index, &s);
  return s;
}

// Lists only the objects given on the command line, replacing the old content; the active
// selection is not consulted here.
MStatus MArgParser::getObjects(MStringArray& result) const {
  result.clear();
  for (unsigned int k = 0; k < objects_.length(); ++k) result.append(objects_.asString(k));
  return MS::kSuccess;
}
