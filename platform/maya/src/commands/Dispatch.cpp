// Running commands by name: the syntax check, doIt and the result.

#include <maya/MPxCommand.h>
#include <mayahost/Tools.h>
#include <mayahost/Access.h>
#include <mayahost/Commands.h>
#include <mayahost/NodeClass.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>

namespace mhost {
namespace {

// Results of the commands running now, innermost last (commands may run commands).
std::deque<ScriptResult>& resultStack() {
  // A deque keeps references to its other elements valid while entries are added or removed at the
  // end, so a command can hold on to its own result while the commands it runs push and pop
  // theirs.
  static std::deque<ScriptResult> stack;
  return stack;
}

// Wraps a plain function as a command object. Failures leave doIt as a CommandError, which
// runCommand catches and turns into the error text.
class HostCommand : public MPxCommand {
 public:
  explicit HostCommand(const HostCommandFunction& function) : function_(function) {}
  MStatus doIt(const MArgList& args) override {
    MStatus s;
    // Uses the syntax that runCommand attached to the object beforehand with setCommandSyntax.
    MArgDatabase db(syntax(), args, &s);
    if (!s) throw CommandError(mhost::parseErrorOf(db));
    function_(db, &currentCommandResult());
    return MS::kSuccess;
  }

 private:
  HostCommandFunction function_;
};

// Popping in the destructor keeps the stack balanced on early returns and when a command throws.
struct ResultScope {
  ResultScope() { resultStack().emplace_back(); }
  ~ResultScope() { resultStack().pop_back(); }
};

}  // namespace

ScriptResult& currentCommandResult() {
  // With no command running, results go to this one shared object, which keeps its content from
  // call to call.
  static ScriptResult scratch;
  return resultStack().empty() ? scratch : resultStack().back();
}

void addHostCommand(const std::string& name, SyntaxFunction syntax, const HostCommandFunction& function) {
  CommandRecord record;
  record.name = name;
  record.syntax = syntax;
  // The function is captured by value, so the creator does not depend on the caller's reference;
  // each run gets a fresh HostCommand.
  record.builtinCreator = [function]() -> void* { return new HostCommand(function); };
  Registry::instance().addCommand(record);
}

// Finds the command, checks the arguments, creates the object and runs it. The result is written
// only on success, while the error text is cleared at the start and filled on the failures found
// here.
MStatus runCommand(const std::string& name, const MArgList& args, ScriptResult* result, std::string* error) {
  error->clear();
  CommandRecord* record = Registry::instance().findCommand(name);
  if (!record) {
    *error = "Cannot find procedure \"" + name + "\".";
    return MS::kNotFound;
  }
  // Context commands skip the syntax check and object creation below, but still get a result entry
  // of their own.
  if (record->isContext) {
    ResultScope scope;
    MStatus s = runContextCommand(record, args, error);
    if (s && result) *result = currentCommandResult();
    return s;
  }
  MSyntax syntax;
  if (record->syntax) {
    syntax = record->syntax();
    MStatus s;
    // Checking before the command is created means that bad arguments never reach its constructor
    // or doIt.
    MArgDatabase check(syntax, args, &s);
    if (!s) {
      *error = mhost::parseErrorOf(check);
      return s;
    }
  } else {
    // Without a declared syntax no flag can be known, so any flag is refused; other arguments go
    // to the command unchecked.
    for (const mhost::ArgItem& item : mhost::argItems(args)) {
      if (item.kind == mhost::ArgItem::kFlag) {
        *error = "Invalid flag: " + item.texts.front();
        return MS::kInvalidParameter;
      }
    }
  }
  void* made = record->builtinCreator ? record->builtinCreator()
               : record->creator      ? record->creator()
                                      : nullptr;
  // The cast from void* adjusts no address, so a creator has to return the address of the
  // MPxCommand part. The object is deleted when this function returns.
  std::unique_ptr<MPxCommand> command(static_cast<MPxCommand*>(made));
  if (!command) {
    *error = "The command " + name + " could not be created.";
    return MS::kFailure;
  }
  mhost::setCommandSyntax(*command, syntax);
  ResultScope scope;
  MStatus s;
  // No exception from doIt gets past this point. CommandError is caught first so that its text is
  // passed on as written; the other handlers put the command's name in front.
  try {
    s = command->doIt(args);
  } catch (const CommandError& e) {
    *error = e.what();
    s = MS::kFailure;
  } catch (const std::exception& e) {
    *error = name + ": " + e.what();
    s = MS::kFailure;
  } catch (...) {
    *error = name + ": unexpected failure";
    s = MS::kFailure;
  }
  // The copy has to be made while the scope is alive, because its destructor removes the entry.
  if (s && result) *result = currentCommandResult();
  return s;
}

// Whole numbers print without point or exponent, so 3.0 gives "3"; others get ten significant
// digits, so 1/3 gives "0.3333333333". Whole values below 1e15 are exact in a double and fit the
// small buffer.
std::string melNumberText(double value) {
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", value);
    return buf;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", value);
  return buf;
}

std::string exactNumberText(double value) {
  char buf[64];
  // Tries ever more significant digits until the text reads back as the same double: 0.25 needs
  // two. Seventeen are enough for any finite double, and NaN, which equals nothing, runs through
  // them all.
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, value);
    if (std::strtod(buf, nullptr) == value) break;
  }
  return buf;
}

// The whole text has to be one number, apart from blanks around it: " 1.5 " is read, "1.5cm" is
// not. The value is written only on success.
bool parseMelNumber(const std::string& text, double* value) {
  const char* begin = text.c_str();
  while (*begin == ' ' || *begin == '\t') ++begin;
  if (!*begin) return false;
  char* end = nullptr;
  // strtod sets errno but never resets it, so an old ERANGE would otherwise reject a good number.
  // The check refuses values out of range, such as "1e999".
  errno = 0;
  double v = std::strtod(begin, &end);
  if (end == begin || errno == ERANGE) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end) return false;
  // strtod reads "nan", "inf" and hexadecimal floats, which MEL does not.
  for (const char* c = begin; c < end; ++c) {
    // The exponent letter is the only one let through: "1e3" passes, while "0x10" is stopped at
    // its x.
    if ((*c >= 'a' && *c <= 'z' && *c != 'e') || (*c >= 'A' && *c <= 'Z' && *c != 'E')) return false;
  }
  *value = v;
  return true;
}

}  // namespace mhost
