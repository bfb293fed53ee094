#pragma once
// The MEL interpreter's values, syntax tree and parser (internal to the host library).

#include <maya/MArgList.h>
#include <mayahost/Script.h>

#include <memory>
#include <string>
#include <vector>

namespace mhost {
namespace mel {

enum class Type { None, Int, Float, String, IntArray, FloatArray, StringArray };

bool isArrayType(Type t);
Type elementType(Type t);
Type arrayOf(Type t);
const char* typeName(Type t);

struct Value {
  Type type = Type::None;
  int i = 0;
  double f = 0;
  std::string s;
  std::vector<int> ia;
  std::vector<double> fa;
  std::vector<std::string> sa;

  static Value ofInt(int v);
  static Value ofFloat(double v);
  static Value ofString(const std::string& v);
  static Value emptyOf(Type t);

  bool isArray() const { return isArrayType(type); }
  size_t size() const;
  double number() const;
  std::string text() const;
  bool truth() const;
  /// Element k of an array (the element type's zero past the end).
  Value element(size_t k) const;
  void setElement(size_t k, const Value& v);
};

/// Raised while parsing or running; `line` 0 means "the line of the statement running".
struct Error {
  int line = 0;
  std::string text;
  bool shown = false;  ///< already on the script editor (a command showed its own error)
};

/// Converts to a declared type; scalar to array and back fail with an Error.
Value convert(const Value& v, Type to);
Value fromResult(const ScriptResult& r);
ScriptResult toResult(const Value& v);
/// Adds the value to a command's arguments (a string starting with "-" and a letter is a flag when
/// `stringFlags`).
void addToArgs(const Value& v, bool stringFlags, MArgList* args);

// ---- syntax tree ----
struct Expr;
struct Stmt;
using ExprPtr = std::unique_ptr<Expr>;
using StmtPtr = std::unique_ptr<Stmt>;

enum class ExprKind {
  Literal,
  Variable,
  Index,
  ArrayLiteral,
  Unary,
  Binary,
  Assign,
  IncDec,
  Ternary,
  Call,
  Command
};

struct Expr {
  ExprKind kind = ExprKind::Literal;
  int line = 0;
  Value value;                ///< Literal
  std::string name;           ///< variable, procedure or command name; operator
  std::vector<ExprPtr> args;  ///< operands, call arguments, array elements, index
  std::vector<char> isFlag;   ///< Command: args[k] is a flag
  std::string source;         ///< Command: its text as written, with the ";" that ends it
  bool prefix = false;        ///< IncDec
};

struct Declarator {
  std::string name;
  bool isArray = false;
  ExprPtr init;
  int line = 0;
};

struct Procedure {
  std::string name;
  Type returnType = Type::None;
  std::vector<std::pair<Type, std::string>> params;
  std::vector<StmtPtr> body;
  bool global = false;
};

enum class StmtKind {
  Empty,
  Expr,
  Declare,
  Block,
  If,
  While,
  DoWhile,
  For,
  ForIn,
  Break,
  Continue,
  Return,
  Proc,
  Switch
};

struct SwitchCase {
  ExprPtr value;  ///< null for default
  std::vector<StmtPtr> body;
};

struct Stmt {
  StmtKind kind = StmtKind::Empty;
  int line = 0;
  ExprPtr expr;  ///< Expr, Return, If/While/DoWhile/For condition, ForIn array, Switch value
  ExprPtr init, step;
  std::vector<StmtPtr> body;
  StmtPtr then, otherwise;
  Type declType = Type::None;
  bool global = false;
  std::vector<Declarator> decls;
  std::string var;  ///< ForIn
  std::shared_ptr<Procedure> proc;
  std::vector<SwitchCase> cases;
};

/// MEL text of the procedures the host ships with its interpreter, defined at start and again
/// after resetMelState(); a script's own definition of one replaces it.
const char* shippedMelProcedures();

/// Parses a whole text whose first line has the number `firstLine`; throws Error on the first
/// syntax error.
std::vector<StmtPtr> parse(const std::string& text, int firstLine = 1);

}  // namespace mel
}  // namespace mhost
