// The MEL evaluator: walks the syntax tree with typed variables in block scopes, procedures with
// their own frames, and calls that go to procedures, the language's functions or commands.

#include "MelInternal.h"
#include "PlugNames.h"

#include <mayahost/Commands.h>
#include <mayahost/Log.h>
#include <mayahost/Mel.h>
#include <mayahost/NodeClass.h>
#include <mayahost/Strings.h>

#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <regex>
#include <unordered_map>

namespace mhost {
namespace {

// The texts of the commands running from MEL, innermost last.
std::vector<std::string>& commandTexts() {
  static std::vector<std::string> texts;
  return texts;
}

// Tied to a C++ scope, so the text also comes off the stack when the command throws and catch()
// lets the script go on.
struct CommandTextScope {
  explicit CommandTextScope(const std::string& text) { commandTexts().push_back(text); }
  ~CommandTextScope() { commandTexts().pop_back(); }
};

}  // namespace

// Answers the innermost command's text, or an empty string while none is on the stack.
// Interpreter::call pushes a text just for commands written in command form, so a command called
// as name(...) leaves the enclosing command's text, if there is one, in place.
std::string runningCommandText() {
  return commandTexts().empty() ? std::string() : commandTexts().back();
}

namespace mel {
namespace {

// Held by shared pointer so that a scope entry and State::globals can name the same variable. The
// type is fixed when the variable is created, and assign() and forIn() convert each new value to
// it.
struct Var {
  Type type = Type::None;
  Value value;
};
using VarPtr = std::shared_ptr<Var>;

// What outlives a single run. Interpreters, including those that eval starts inside another, share
// this one object, so a procedure or global made by one text is there for the next, and depth
// counts nesting across all of them.
struct State {
  std::map<std::string, VarPtr> globals;
  std::map<std::string, std::shared_ptr<Procedure>> procs;
  std::string currentNode;
  std::deque<std::string> dialogAnswers;
  std::vector<DialogRecord> dialogs;
  int depth = 0;
};

// Defines the procedures the host ships (shippedMelProcedures) as global procedures.
void defineShippedProcedures(State& s) {
  // Just the procedure definitions are taken from the shipped text; any other statement in it is
  // parsed but not run.
  for (StmtPtr& statement : parse(shippedMelProcedures())) {
    if (statement->kind == StmtKind::Proc) s.procs[statement->proc->name] = statement->proc;
  }
}

State& melState() {
  // Made on first use and not deleted, so it does not depend on the order in which static objects
  // are destroyed. The new state is handed to defineShippedProcedures as an argument because
  // calling melState() from inside this initializer would re-enter it.
  static State* s = [] {
    auto* fresh = new State;
    defineShippedProcedures(*fresh);
    return fresh;
  }();
  return *s;
}

// Procedure calls and host commands count against this one limit: 400 may be nested, and the 401st
// fails with a script error instead of running the C++ stack out.
constexpr int kMaxDepth = 400;

// How a statement ended. Loops take Break and Continue, a switch takes Break and passes Continue
// to the loop around it, and Return travels up to callProcedure or run.
enum class Flow { Normal, Break, Continue, Return };

// Leaves the line at 0. The first handler that knows where execution stood (callProcedure,
// runNested, or the one that logs the message) supplies it, so code that throws needs no line.
Error error(const std::string& text) {
  Error e;
  e.text = text;
  return e;
}

class Interpreter;
using Builtin = std::function<Value(Interpreter&, std::vector<Value>&)>;
const std::unordered_map<std::string, Builtin>& builtins();

// Runs one program. Local variables live in frames_, one frame for each active procedure call, and
// each frame is a stack of block scopes. A text run through eval gets an Interpreter of its own
// and so does not see the locals of the code that called it.
class Interpreter {
 public:
  // The top level is a frame with one scope, so frames_.back().back() is valid before any block or
  // procedure is entered.
  Interpreter() { frames_.emplace_back(1); }

  Value run(const std::vector<StmtPtr>& program) {
    // Procedures are registered before anything runs, so a script can call one that is defined
    // further down. When a text defines the same name twice, the later definition holds for the
    // whole run, even for calls written above it.
    for (const StmtPtr& s : program) {
      if (s->kind == StmtKind::Proc) melState().procs[s->proc->name] = s->proc;
    }
    for (const StmtPtr& s : program) {
      // A return at the top level ends the program. Its value goes to returnValue_, while the
      // result handed back is last_, which expression statements set.
      Flow f = exec(*s);
      if (f == Flow::Return) break;
    }
    return last_;
  }

  int line() const { return line_; }

 private:
  using Scope = std::map<std::string, VarPtr>;
  using Frame = std::vector<Scope>;

  // Opens a block scope in the current frame and closes it on every way out, exceptions included.
  // After a caught error the scope stack therefore matches the code that continues.
  struct ScopeGuard {
    explicit ScopeGuard(Interpreter* in) : in_(in) { in_->frames_.back().emplace_back(); }
    ~ScopeGuard() { in_->frames_.back().pop_back(); }
    Interpreter* in_;
  };

  struct DepthGuard {
    DepthGuard() {
      // A constructor that throws gets no destructor call, so the count has to be taken back here
      // before the throw. Otherwise each refused call would leave the depth one too high.
      if (++melState().depth > kMaxDepth) {
        --melState().depth;
        throw error("Too many nested procedure calls.");
      }
    }
    ~DepthGuard() { --melState().depth; }
  };

  // ---- variables ----
  VarPtr lookup(const std::string& name) {
    // Searches just the running procedure's frame, from the innermost scope outwards. A caller's
    // locals are not visible, and a global is found only after a global declaration has bound its
    // name in this frame.
    Frame& f = frames_.back();
    for (auto it = f.rbegin(); it != f.rend(); ++it) {
      auto v = it->find(name);
      if (v != it->end()) return v->second;
    }
    return nullptr;
  }
  VarPtr declare(const std::string& name, Type type) {
    auto v = std::make_shared<Var>();
    v->type = type;
    v->value = Value::emptyOf(type);
    if (type == Type::Int) v->value = Value::ofInt(0);
    if (type == Type::Float) v->value = Value::ofFloat(0);
    if (type == Type::String) v->value = Value::ofString("");
    // Replaces the scope's entry and not the variable behind it. If the name was bound to a global
    // here, the global keeps its value and this scope now names a new local.
    frames_.back().back()[name] = v;
    return v;
  }
  // For reading, where an unknown name is an error. assign() uses lookup() instead because
  // assigning to an unknown name declares it.
  VarPtr existing(const std::string& name) {
    VarPtr v = lookup(name);
    if (!v) throw error("\"$" + name + "\" is an undeclared variable.");
    return v;
  }

  // Stores `value` into the variable or element `target` and answers what was stored. An element's
  // index is `index` when given (already evaluated once by the caller), else evaluated here.
  Value assign(const Expr& target, const Value& value, const int* index = nullptr) {
    if (target.kind == ExprKind::Variable) {
      VarPtr v = lookup(target.name);
      // The first assignment to an unknown name declares it in the innermost scope with the
      // value's type. After "$x = 1" the variable is an int, and a float assigned later is
      // converted to int.
      if (!v) {
        if (value.type == Type::None)
          throw error("Cannot assign a command without a result to $" + target.name + ".");
        v = declare(target.name, value.type);
      }
      // The converted value is what the assignment answers, so in "$a = $b = 2.5" with an int $b,
      // $a receives the int.
      v->value = convert(value, v->type);
      return v->value;
    }
    const int at = index ? *index : static_cast<int>(eval(*target.args[0]).number());
    VarPtr v = lookup(target.name);
    if (!v)
      v = declare(target.name, arrayOf(value.type == Type::None ? Type::String : elementType(value.type)));
    if (!isArrayType(v->type)) throw error("$" + target.name + " is not an array.");
    // Has to come before the cast to size_t, which would turn -1 into a huge index.
    if (at < 0) throw error("Array index out of bounds: " + std::to_string(at) + ".");
    v->value.setElement(static_cast<size_t>(at), convert(value, elementType(v->type)));
    return v->value.element(static_cast<size_t>(at));
  }

  Value elementAt(const std::string& name, int index) {
    VarPtr v = existing(name);
    if (!isArrayType(v->type)) throw error("$" + name + " is not an array.");
    if (index < 0) throw error("Array index out of bounds: " + std::to_string(index) + ".");
    // Reading past the end is no error: element() answers the element type's zero there. Just a
    // negative index fails.
    return v->value.element(static_cast<size_t>(index));
  }

  // ---- statements ----
  Flow exec(const Stmt& s) {
    line_ = s.line;
    switch (s.kind) {
      case StmtKind::Empty:
      case StmtKind::Proc:
        return Flow::Normal;
      case StmtKind::Expr:
        last_ = eval(*s.expr);
        return Flow::Normal;
      case StmtKind::Declare:
        declareAll(s);
        return Flow::Normal;
      case StmtKind::Block: {
        ScopeGuard scope(this);
        return execList(s.body);
      }
      case StmtKind::If:
        if (eval(*s.expr).truth()) return exec(*s.then);
        return s.otherwise ? exec(*s.otherwise) : Flow::Normal;
      case StmtKind::While:
        // Continue needs no test of its own: the body has already stopped, and the loop goes on to
        // its condition.
        while (eval(*s.expr).truth()) {
          Flow f = exec(*s.then);
          if (f == Flow::Break) break;
          if (f == Flow::Return) return f;
        }
        return Flow::Normal;
      case StmtKind::DoWhile:
        do {
          Flow f = exec(*s.then);
          if (f == Flow::Break) break;
          if (f == Flow::Return) return f;
        } while (eval(*s.expr).truth());
        return Flow::Normal;
      case StmtKind::For:
        // The loop opens no scope of its own. A counter first assigned here belongs to the
        // enclosing scope and is still there after the loop, while variables declared in a braced
        // body go with each pass.
        if (s.init) eval(*s.init);
        while (!s.expr || eval(*s.expr).truth()) {
          Flow f = exec(*s.then);
          if (f == Flow::Break) break;
          if (f == Flow::Return) return f;
          // Reached after Continue as well as after a normal pass, so a continue does not skip the
          // step.
          if (s.step) eval(*s.step);
        }
        return Flow::Normal;
      case StmtKind::ForIn:
        return forIn(s);
      case StmtKind::Switch:
        return switchStatement(s);
      case StmtKind::Break:
        return Flow::Break;
      case StmtKind::Continue:
        return Flow::Continue;
      case StmtKind::Return:
        // The value waits in returnValue_ while Flow::Return unwinds the statements. Procedures
        // called inside the expression set the same field, but they finish before this assignment
        // is made.
        returnValue_ = s.expr ? eval(*s.expr) : Value();
        return Flow::Return;
    }
    return Flow::Normal;
  }

  Flow execList(const std::vector<StmtPtr>& list) {
    for (const StmtPtr& s : list) {
      Flow f = exec(*s);
      if (f != Flow::Normal) return f;
    }
    return Flow::Normal;
  }

  void declareAll(const Stmt& s) {
    for (const Declarator& d : s.decls) {
      line_ = d.line;
      Type type = d.isArray ? arrayOf(s.declType) : s.declType;
      if (s.global) {
        // The reference stays valid while the initializer runs even if that adds other globals,
        // because std::map does not move its elements on insertion. The initializer counts for the
        // first declaration alone: a later "global int $n = 5;" leaves the current value as it is.
        VarPtr& g = melState().globals[d.name];
        if (!g) {
          g = std::make_shared<Var>();
          g->type = type;
          g->value = convert(d.init ? eval(*d.init) : defaultOf(type), type);
        } else if (g->type != type) {
          throw error("The global variable $" + d.name + " is already declared as " + typeName(g->type) +
                      ".");
        }
        // Binds the name in this scope to the shared variable, so assignments made through it
        // change the global itself.
        frames_.back().back()[d.name] = g;
        continue;
      }
      // Evaluated before the name is declared, so in an inner block "int $x = $x + 1;" reads the
      // outer $x.
      Value init = d.init ? convert(eval(*d.init), type) : defaultOf(type);
      declare(d.name, type)->value = init;
    }
  }

  static Value defaultOf(Type type) {
    if (type == Type::Int) return Value::ofInt(0);
    if (type == Type::Float) return Value::ofFloat(0);
    if (type == Type::String) return Value::ofString("");
    return Value::emptyOf(type);
  }

  Flow forIn(const Stmt& s) {
    // The array is evaluated once into a copy, so changing the variable inside the loop alters
    // neither the number of passes nor the elements seen.
    Value array = eval(*s.expr);
    if (!array.isArray()) throw error("The value after \"in\" must be an array.");
    VarPtr v = lookup(s.var);
    // A visible variable of this name is reused with its own type, and elements are converted to
    // it. Otherwise one is declared in the enclosing scope, where it keeps the last element after
    // the loop.
    if (!v) v = declare(s.var, s.declType != Type::None ? s.declType : elementType(array.type));
    for (size_t k = 0; k < array.size(); ++k) {
      v->value = convert(array.element(k), v->type);
      Flow f = exec(*s.then);
      if (f == Flow::Break) break;
      if (f == Flow::Return) return f;
    }
    return Flow::Normal;
  }

  Flow switchStatement(const Stmt& s) {
    Value v = eval(*s.expr);
    // cases.size() stands for "nothing chosen yet", and both searches stop once start differs from
    // it. Case values are evaluated in order up to the first match. The default is looked for
    // afterwards, so it may stand anywhere among the cases without hiding a later match.
    size_t start = s.cases.size();
    for (size_t k = 0; k < s.cases.size() && start == s.cases.size(); ++k) {
      if (s.cases[k].value && equal(v, eval(*s.cases[k].value))) start = k;
    }
    for (size_t k = 0; k < s.cases.size() && start == s.cases.size(); ++k) {
      if (!s.cases[k].value) start = k;
    }
    ScopeGuard scope(this);
    // Execution falls through: with three cases and a match on the second, the bodies of the
    // second and third run unless a break ends them. All bodies share one scope. With no match and
    // no default, start is past the end and nothing runs.
    for (size_t k = start; k < s.cases.size(); ++k) {
      Flow f = execList(s.cases[k].body);
      if (f == Flow::Break) return Flow::Normal;
      if (f != Flow::Normal) return f;
    }
    return Flow::Normal;
  }

  // ---- expressions ----
  Value eval(const Expr& e) {
    switch (e.kind) {
      case ExprKind::Literal:
        return e.value;
      case ExprKind::Variable:
        return existing(e.name)->value;
      case ExprKind::Index:
        // The cast drops the fraction, so index 1.9 reads element 1.
        return elementAt(e.name, static_cast<int>(eval(*e.args[0]).number()));
      case ExprKind::ArrayLiteral:
        return arrayLiteral(e);
      case ExprKind::Unary: {
        Value v = eval(*e.args[0]);
        if (v.isArray()) throw error("The operator " + e.name + " does not take an array.");
        if (e.name == "!") return Value::ofInt(v.truth() ? 0 : 1);
        if (v.type == Type::Int) return Value::ofInt(e.name == "-" ? -v.i : v.i);
        double n = v.number();
        return Value::ofFloat(e.name == "-" ? -n : n);
      }
      case ExprKind::Binary: {
        // The right side is evaluated only when the left one is true, so it may rely on what the
        // left one tested. "||" works the other way round.
        if (e.name == "&&") return Value::ofInt(eval(*e.args[0]).truth() && eval(*e.args[1]).truth() ? 1 : 0);
        if (e.name == "||") return Value::ofInt(eval(*e.args[0]).truth() || eval(*e.args[1]).truth() ? 1 : 0);
        Value a = eval(*e.args[0]);
        Value b = eval(*e.args[1]);
        // Calls inside the operands may have moved line_, so it is set back for an error raised by
        // the operator itself.
        line_ = e.line;
        return binary(e.name, a, b);
      }
      case ExprKind::Assign: {
        // The target's index is evaluated once: "$a[$n++] = v" steps $n by one.
        const Expr& target = *e.args[0];
        // The right side runs before the target's index, so side effects in the value are already
        // visible when the index is computed. In a compound assignment the old value is read after
        // both.
        Value v = eval(*e.args[1]);
        if (target.kind != ExprKind::Index) {
          if (e.name != "=") v = binary(e.name, eval(target), v);
          return assign(target, v);
        }
        const int index = static_cast<int>(eval(*target.args[0]).number());
        if (e.name != "=") v = binary(e.name, elementAt(target.name, index), v);
        return assign(target, v, &index);
      }
      case ExprKind::IncDec: {
        Value before = eval(*e.args[0]);
        if (before.type != Type::Int && before.type != Type::Float)
          throw error("The operator " + e.name + " needs an int or float variable.");
        // Adding an int 1 keeps the variable's type: an int stays int and a float stays float.
        // With $i at 4, "$i++" answers 4 and "++$i" answers 5, and both leave 5.
        Value after = binary(e.name == "++" ? "+" : "-", before, Value::ofInt(1));
        assign(*e.args[0], after);
        return e.prefix ? after : before;
      }
      case ExprKind::Ternary:
        return eval(*e.args[0]).truth() ? eval(*e.args[1]) : eval(*e.args[2]);
      case ExprKind::Call:
      case ExprKind::Command:
        return call(e);
    }
    return Value();
  }

  Value arrayLiteral(const Expr& e) {
    std::vector<Value> items;
    // The element type widens from int to float to string as items are read and does not narrow
    // again. {1, 2.5} becomes a float array, {1, "a", 2.5} a string array, and {} an int array.
    Type type = Type::Int;
    for (const ExprPtr& a : e.args) {
      items.push_back(eval(*a));
      if (items.back().isArray()) throw error("An array cannot hold arrays.");
      if (items.back().type == Type::String) type = Type::String;
      if (items.back().type == Type::Float && type == Type::Int) type = Type::Float;
    }
    Value out = Value::emptyOf(arrayOf(type));
    for (size_t k = 0; k < items.size(); ++k) out.setElement(k, items[k]);
    return out;
  }

  static bool equal(const Value& a, const Value& b) {
    // One string operand is enough to compare both as text, so 1 equals "1" but differs from
    // "1.0". A switch matches its cases by the same rule.
    if (a.type == Type::String || b.type == Type::String) return a.text() == b.text();
    return a.number() == b.number();
  }

  // The order of the tests matters: joining and comparing accept strings and come first, then
  // strings are refused, and what remains is arithmetic on numbers.
  Value binary(const std::string& op, const Value& a, const Value& b) {
    if (a.isArray() || b.isArray()) throw error("The operator " + op + " does not take an array.");
    bool text = a.type == Type::String || b.type == Type::String;
    if (op == "+" && text) return Value::ofString(a.text() + b.text());
    if (op == "==") return Value::ofInt(equal(a, b) ? 1 : 0);
    if (op == "!=") return Value::ofInt(equal(a, b) ? 0 : 1);
    if (op == "<" || op == ">" || op == "<=" || op == ">=") {
      int c = 0;
      // Two strings are ordered as text, which puts "10" before "9". A string against a number is
      // ordered by numeric value.
      if (a.type == Type::String && b.type == Type::String) {
        c = a.s < b.s ? -1 : a.s > b.s ? 1 : 0;
      } else {
        double x = a.number(), y = b.number();
        c = x < y ? -1 : x > y ? 1 : 0;
      }
      bool r = op == "<" ? c < 0 : op == ">" ? c > 0 : op == "<=" ? c <= 0 : c >= 0;
      return Value::ofInt(r ? 1 : 0);
    }
    if (text) throw error("The operator " + op + " does not take a string.");
    if (a.type == Type::Int && b.type == Type::Int) {
      // Worked out in 64 bits and narrowed at the end, so dividing the smallest int by -1 does not
      // overflow within the division. Division truncates toward zero and the remainder takes the
      // left operand's sign: 7 / 2 is 3, -7 / 2 is -3 and -7 % 3 is -1.
      long long x = a.i, y = b.i;
      if ((op == "/" || op == "%") && y == 0) throw error("Division by zero.");
      long long r = op == "+" ? x + y : op == "-" ? x - y : op == "*" ? x * y : op == "/" ? x / y : x % y;
      return Value::ofInt(static_cast<int>(r));
    }
    double x = a.number(), y = b.number();
    if (op == "+") return Value::ofFloat(x + y);
    if (op == "-") return Value::ofFloat(x - y);
    if (op == "*") return Value::ofFloat(x * y);
    // Just "/" and "%" get this far, so one zero test serves both. For floats the remainder comes
    // from fmod: 7.5 % 2 is 1.5.
    if (y == 0.0) throw error("Division by zero.");
    return Value::ofFloat(op == "/" ? x / y : std::fmod(x, y));
  }

  // ---- calls ----
  Value call(const Expr& e) {
    line_ = e.line;
    // These names are dealt with before any argument is evaluated, since catch must run its
    // argument inside a try and the others change a variable. For the same reason a script's
    // procedure of the same name is not consulted.
    if (e.name == "catch" || e.name == "catchQuiet") return catchCall(e);
    if (e.name == "clear" || e.name == "tokenize") return referenceCall(e);
    // The size of a variable read in place: a copy of a growing array each time would make a
    // loop that appends at "$a[size($a)]" quadratic.
    if (e.name == "size" && e.args.size() == 1 && e.args[0]->kind == ExprKind::Variable &&
        !melState().procs.count(e.name))
      return Value::ofInt(static_cast<int>(existing(e.args[0]->name)->value.size()));
    std::vector<Value> args;
    args.reserve(e.args.size());
    for (const ExprPtr& a : e.args) args.push_back(eval(*a));
    line_ = e.line;
    // Names are resolved in the order procedure, built-in function, host command. A script can
    // therefore replace a built-in or a command by defining a procedure with its name.
    auto proc = melState().procs.find(e.name);
    if (proc != melState().procs.end()) return callProcedure(*proc->second, args);
    auto builtin = builtins().find(e.name);
    if (builtin != builtins().end()) return builtin->second(*this, args);
    MArgList list;
    for (size_t k = 0; k < args.size(); ++k) {
      // In command form isFlag, which runs parallel to args, decides what is a flag, so a string
      // value such as "-x" can still be passed as data. In call form there is no such mark, and
      // addToArgs judges by the string's first characters.
      if (e.kind == ExprKind::Command && e.isFlag[k]) {
        list.addFlag(mhost::toMString(args[k].s));
      } else {
        addToArgs(args[k], e.kind == ExprKind::Call, &list);
      }
    }
    if (e.kind != ExprKind::Command) return command(e.name, list);
    CommandTextScope text(e.source);
    return command(e.name, list);
  }

  Value command(const std::string& name, const MArgList& args) {
    ScriptResult result;
    std::string text;
    // Compared after the call to learn whether the command put an error on the script editor
    // itself. If it did, the Error is marked as shown and is not logged a second time.
    unsigned long long errorsBefore = errorsShown();
    MStatus s;
    {
      // The inner block gives the nesting count back as soon as the command ends, before its
      // result or error is handled.
      DepthGuard depth;
      s = runCommand(name, args, &result, &text);
    }
    if (s) return fromResult(result);
    Error e;
    if (!text.empty()) {
      e.text = text;
    } else if (errorsShown() != errorsBefore) {
      e.shown = true;
    } else {
      e.text = name + ": the command failed.";
    }
    throw e;
  }

  Value callProcedure(const Procedure& proc, std::vector<Value>& args) {
    // Checked before anything is built: there are no optional parameters, and extra arguments are
    // an error too.
    if (args.size() != proc.params.size())
      throw error("Wrong number of arguments on call to " + proc.name + ".");
    DepthGuard depth;
    Frame frame(1);
    for (size_t k = 0; k < args.size(); ++k) {
      auto v = std::make_shared<Var>();
      v->type = proc.params[k].first;
      // Arguments are converted while the caller's frame is still current, so one that does not
      // fit its parameter is reported at the calling line and there is no frame to take off again.
      v->value = convert(args[k], v->type);
      frame[0][proc.params[k].second] = v;
    }
    int callerLine = line_;
    frames_.push_back(std::move(frame));
    // Declared outside the try below, so it is destroyed after the handler has run. The handler
    // can then still read the line inside the procedure, and only afterwards does line_ go back to
    // the caller's.
    struct Pop {
      Interpreter* in;
      int line;
      ~Pop() {
        in->frames_.pop_back();
        in->line_ = line;
      }
    } pop{this, callerLine};
    returnValue_ = Value();
    Flow f = Flow::Normal;
    try {
      f = execList(proc.body);
    } catch (Error& e) {
      // An error that already has a line comes from a deeper procedure or a nested text and keeps
      // it, so the message names the innermost place.
      if (!e.line) e.line = line_;
      throw;
    }
    // A body that ends without a return gives the default of the declared type, such as 0 or an
    // empty string. A procedure declared without a return type answers no value even if it returns
    // one.
    Value out = f == Flow::Return ? returnValue_ : Value();
    if (proc.returnType == Type::None) return Value();
    if (out.type == Type::None) return defaultOf(proc.returnType);
    return convert(out, proc.returnType);
  }

  // Answers 1 when the expression failed and 0 when it ran; the expression's own value is dropped.
  // An exception that is not an Error passes through and ends the script in runMelText.
  Value catchCall(const Expr& e) {
    if (e.args.size() != 1) throw error("Wrong number of arguments on call to " + e.name + ".");
    int line = line_;
    try {
      eval(*e.args[0]);
    } catch (const Error& err) {
      // catch still logs the message, unless the command has shown it already, while catchQuiet
      // logs nothing. line_ is restored after this because it may be the only record of where the
      // error arose.
      if (e.name == "catch" && !err.shown) {
        logMessage(MessageKind::Error,
                   "line " + std::to_string(err.line ? err.line : line_) + ": " + err.text);
      }
      line_ = line;
      return Value::ofInt(1);
    }
    line_ = line;
    return Value::ofInt(0);
  }

  // Functions that change a variable given to them.
  Value referenceCall(const Expr& e) {
    // The variable to change is the last argument and has to be a plain variable. It is taken from
    // the syntax tree because an evaluated argument would be just a copy.
    const Expr* target = e.args.empty() ? nullptr : e.args.back().get();
    if (!target || target->kind != ExprKind::Variable) throw error(e.name + " needs an array variable.");
    VarPtr v = existing(target->name);
    if (!isArrayType(v->type)) throw error("$" + target->name + " is not an array.");
    if (e.name == "clear") {
      if (e.args.size() != 1) throw error("Wrong number of arguments on call to clear.");
      // clear answers how many elements the array had; the variable keeps its array type.
      size_t n = v->value.size();
      v->value = Value::emptyOf(v->type);
      return Value::ofInt(static_cast<int>(n));
    }
    if (e.args.size() != 2 && e.args.size() != 3)
      throw error("Wrong number of arguments on call to tokenize.");
    std::string text = eval(*e.args[0]).text();
    std::string separators = e.args.size() == 3 ? eval(*e.args[1]).text() : std::string(" \t\n");
    Value parts = Value::emptyOf(Type::StringArray);
    std::string current;
    for (char c : text) {
      // Each character of the separator string separates on its own, and empty parts are dropped:
      // "a,,b" split at "," gives "a" and "b" and answers 2.
      if (separators.find(c) != std::string::npos) {
        if (!current.empty()) parts.sa.push_back(current);
        current.clear();
      } else {
        current += c;
      }
    }
    if (!current.empty()) parts.sa.push_back(current);
    // The parts are converted to the variable's own array type, so an int array can receive
    // numbers split out of a text.
    v->value = convert(parts, v->type);
    return Value::ofInt(static_cast<int>(parts.sa.size()));
  }

  std::vector<Frame> frames_;
  Value last_;
  Value returnValue_;
  int line_ = 0;
};

std::string errorLine(const Error& e, int line) {
  return "line " + std::to_string(e.line ? e.line : line) + ": " + e.text;
}

// An error gets its line within the evaluated text before it leaves, so callers further out do not
// replace it with the line of the eval. The interpreter is declared outside the try so that the
// handler can still ask for that line.
Value runNested(const std::string& text) {
  std::vector<StmtPtr> program = parse(text);
  Interpreter in;
  try {
    return in.run(program);
  } catch (Error& e) {
    if (!e.line) e.line = in.line();
    throw;
  }
}

// ---- the language's own functions ----
void want(const std::vector<Value>& args, size_t n, const char* name) {
  if (args.size() != n) throw error(std::string("Wrong number of arguments on call to ") + name + ".");
}

// Wraps a one-argument function on doubles. The answer is a float whatever the argument was, so
// floor(2.7) gives the float 2 and not an int.
Builtin math(double (*fn)(double), const char* name) {
  return [fn, name](Interpreter&, std::vector<Value>& a) {
    want(a, 1, name);
    return Value::ofFloat(fn(a[0].number()));
  };
}

// The table is built on the first call. Entries that look into the table themselves, such as
// exists, do so when they run, by which time it is complete.
const std::unordered_map<std::string, Builtin>& builtins() {
  static const std::unordered_map<std::string, Builtin> table = {
      {"print",
       [](Interpreter&, std::vector<Value>& a) {
         want(a, 1, "print");
         std::string out;
         if (a[0].isArray()) {
           // Elements of an array each get a line of their own; a single value is printed without
           // an added line break.
           for (size_t k = 0; k < a[0].size(); ++k) out += a[0].element(k).text() + "\n";
         } else {
           out = a[0].text();
         }
         logMessage(MessageKind::Print, out);
         return Value();
       }},
      {"size",
       [](Interpreter&, std::vector<Value>& a) {
         want(a, 1, "size");
         return Value::ofInt(static_cast<int>(a[0].size()));
       }},
      {"eval",
       [](Interpreter&, std::vector<Value>& a) {
         std::string text;
         // The arguments are joined with single spaces into one text, which is then parsed afresh.
         for (const Value& v : a) text += (text.empty() ? "" : " ") + v.text();
         return runNested(text);
       }},
      {"error",
       [](Interpreter&, std::vector<Value>& a) -> Value {
         want(a, 1, "error");
         throw error(a[0].text());
       }},
      {"warning",
       [](Interpreter& in, std::vector<Value>& a) {
         want(a, 1, "warning");
         logMessage(MessageKind::Warning, "line " + std::to_string(in.line()) + ": " + a[0].text());
         return Value();
       }},
      {"exists",
       [](Interpreter&, std::vector<Value>& a) {
         want(a, 1, "exists");
         std::string n = a[0].text();
         bool found = melState().procs.count(n) || builtins().count(n) || Registry::instance().findCommand(n);
         return Value::ofInt(found ? 1 : 0);
       }},
      {"abs",
       [](Interpreter&, std::vector<Value>& a) {
         want(a, 1, "abs");
         return a[0].type == Type::Int ? Value::ofInt(std::abs(a[0].i))
                                       : Value::ofFloat(std::fabs(a[0].number()));
       }},
      {"floor", math(std::floor, "floor")},
      {"ceil", math(std::ceil, "ceil")},
      {"sqrt", math(std::sqrt, "sqrt")},
      {"sin", math(std::sin, "sin")},
      {"cos", math(std::cos, "cos")},
      {"trunc", math(std::trunc, "trunc")},
      {"deg_to_rad", math([](double d) { return d * M_PI / 180.0; }, "deg_to_rad")},
      {"rad_to_deg", math([](double r) { return r * 180.0 / M_PI; }, "rad_to_deg")},
      {"pow",
       [](Interpreter&, std::vector<Value>& a) {
         want(a, 2, "pow");
         return Value::ofFloat(std::pow(a[0].number(), a[1].number()));
       }},
      {"min",
       [](Interpreter&, std::vector<Value>& a) {
         want(a, 2, "min");
         bool ints = a[0].type == Type::Int && a[1].type == Type::Int;
         // Going through double loses nothing for ints, since a double holds every 32-bit int
         // exactly. The result is an int only when both arguments are.
         double m = std::min(a[0].number(), a[1].number());
         return ints ? Value::ofInt(static_cast<int>(m)) : Value::ofFloat(m);
       }},
      {"max",
       [](Interpreter&, std::vector<Value>& a) {
         want(a, 2, "max");
         bool ints = a[0].type == Type::Int && a[1].type == Type::Int;
         double m = std::max(a[0].number(), a[1].number());
         return ints ? Value::ofInt(static_cast<int>(m)) : Value::ofFloat(m);
       }},
      {"toupper",
       [](Interpreter&, std::vector<Value>& a) {
         want(a, 1, "toupper");
         std::string s = a[0].text();
         // The cast to unsigned char is needed because std::toupper is undefined for negative
         // values, which bytes above 127 have where char is signed.
         for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         return Value::ofString(s);
       }},
      {"tolower",
       [](Interpreter&, std::vector<Value>& a) {
         want(a, 1, "tolower");
         std::string s = a[0].text();
         for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
         return Value::ofString(s);
       }},
      {"substring",
       [](Interpreter&, std::vector<Value>& a) {
         want(a, 3, "substring");
         std::string s = a[0].text();
         // Positions count from 1 and both ends are included: substring("hello", 2, 4) becomes
         // substr(1, 3), which is "ell". Ends outside the text are clipped, and an end before the
         // start gives an empty string.
         int from = std::max(1, static_cast<int>(a[1].number()));
         int to = std::min(static_cast<int>(s.size()), static_cast<int>(a[2].number()));
         return Value::ofString(
             to < from ? std::string()
                       : s.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1)));
       }},
      {"strcmp",
       [](Interpreter&, std::vector<Value>& a) {
         want(a, 2, "strcmp");
         int c = a[0].text().compare(a[1].text());
         return Value::ofInt(c < 0 ? -1 : c > 0 ? 1 : 0);
       }},
      {"gmatch",
       [](Interpreter&, std::vector<Value>& a) {
         want(a, 2, "gmatch");
         return Value::ofInt(globMatch(a[1].text().c_str(), a[0].text().c_str()) ? 1 : 0);
       }},
      {"match",
       [](Interpreter&, std::vector<Value>& a) {
         want(a, 2, "match");
         std::smatch m;
         // Kept in a named variable because the match object holds iterators into the string,
         // which has to outlive it.
         std::string s = a[1].text();
         try {
           if (std::regex_search(s, m, std::regex(a[0].text()))) return Value::ofString(m.str(0));
         } catch (const std::regex_error&) {
           throw error("Bad regular expression: " + a[0].text());
         }
         return Value::ofString("");
       }},
      {"substitute",
       [](Interpreter&, std::vector<Value>& a) {
         want(a, 3, "substitute");
         try {
           // Just the first match is replaced. The replacement is a format string, so "$1" or "$&"
           // in it inserts a group or the whole match.
           return Value::ofString(std::regex_replace(a[1].text(), std::regex(a[0].text()), a[2].text(),
                                                     std::regex_constants::format_first_only));
         } catch (const std::regex_error&) {
           throw error("Bad regular expression: " + a[0].text());
         }
       }},
      {"startsWith",
       [](Interpreter&, std::vector<Value>& a) {
         want(a, 2, "startsWith");
         // Searching backwards from position 0 can match only at the very start, so the rest of
         // the text is not scanned.
         return Value::ofInt(a[0].text().rfind(a[1].text(), 0) == 0 ? 1 : 0);
       }},
      {"endsWith",
       [](Interpreter&, std::vector<Value>& a) {
         want(a, 2, "endsWith");
         std::string s = a[0].text(), e = a[1].text();
         // The length test comes first because the unsigned subtraction would wrap round for a
         // suffix longer than the text.
         return Value::ofInt(s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0 ? 1
                                                                                                      : 0);
       }},
  };
  return table;
}

}  // namespace
}  // namespace mel

MStatus runMelText(const std::string& text, bool display, ScriptResult* result, int firstLine) {
  if (display) logMessage(MessageKind::Print, text + "\n");
  std::vector<mel::StmtPtr> program;
  try {
    // The whole text is parsed before any of it runs, so a syntax error anywhere means that no
    // statement has taken effect.
    program = mel::parse(text, firstLine);
  } catch (const mel::Error& e) {
    logMessage(MessageKind::Error, mel::errorLine(e, firstLine));
    return MS::kFailure;
  }
  // Declared outside the try so that both handlers can ask for the line reached. On failure
  // *result is left as the caller passed it.
  mel::Interpreter interpreter;
  try {
    mel::Value v = interpreter.run(program);
    if (result) *result = mel::toResult(v);
    return MS::kSuccess;
  } catch (const mel::Error& e) {
    if (!e.shown) logMessage(MessageKind::Error, mel::errorLine(e, interpreter.line()));
  } catch (const std::exception& e) {
    logMessage(MessageKind::Error, "line " + std::to_string(interpreter.line()) + ": " + e.what());
  }
  return MS::kFailure;
}

bool melProcedureExists(const std::string& name) {
  return mel::melState().procs.count(name) > 0;
}

void resetMelState() {
  // The old procedures go first, so the shipped ones defined below take the place of any script's
  // replacement. Dialog answers and records are kept, and so is depth, which guards of calls still
  // running will count down.
  mel::melState().procs.clear();
  mel::melState().globals.clear();
  mel::melState().currentNode.clear();
  mel::defineShippedProcedures(mel::melState());
}

void scriptDialogAnswers(const std::vector<std::string>& answers) {
  // Replaces whatever answers are still waiting; it does not add to them.
  mel::melState().dialogAnswers.assign(answers.begin(), answers.end());
}

std::vector<DialogRecord> dialogRecord() {
  return mel::melState().dialogs;
}
void clearDialogRecord() {
  mel::melState().dialogs.clear();
}

std::string melCurrentNode() {
  return mel::melState().currentNode;
}
void setMelCurrentNode(const std::string& name) {
  mel::melState().currentNode = name;
}

/// The answer of a confirmDialog (host commands).
std::string answerDialog(const DialogRecord& shown, const std::string& defaultButton) {
  DialogRecord r = shown;
  auto& answers = mel::melState().dialogAnswers;
  // Takes the first source that has an answer: the next scripted answer, one for each dialog in
  // order, then the default button, then the first button, then "Confirm". A scripted answer is
  // used as given, without being compared with the buttons. The dialog is recorded together with
  // its answer.
  if (!answers.empty()) {
    r.answer = answers.front();
    answers.pop_front();
  } else if (!defaultButton.empty()) {
    r.answer = defaultButton;
  } else {
    r.answer = r.buttons.empty() ? "Confirm" : r.buttons.front();
  }
  mel::melState().dialogs.push_back(r);
  return r.answer;
}

}  // namespace mhost
