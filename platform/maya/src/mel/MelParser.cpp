// The MEL parser: a scanner over the text and a recursive-descent parser. Expressions and
// command arguments are scanned differently (bare words are strings in command arguments), so
// the parser scans as it goes instead of tokenizing first.

#include "MelInternal.h"

#include <mayahost/Commands.h>

#include <cctype>
#include <cstdlib>

namespace mhost {
namespace mel {
namespace {

// Turns MEL text into a list of statement trees. parse() builds a Parser for one run, and
// program() calls statement() until the text ends. All methods share one scan position, line
// counter and nesting depth, so each method relies on the caller having left the position at the
// construct it reads. statement() chooses by the first word between control flow, declarations,
// command syntax and expressions. Expressions descend from assignment through ternary and the
// binary levels to unary, postfix and primary, and primary goes back to command syntax for back
// quotes and some parentheses. The first error throws, so a caller gets trees for the whole text
// or none.
bool identStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool identChar(char c) {
  // The cast matters because isalnum is undefined for negative values, which a plain char holding
  // a non-ASCII byte can have.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Type::None doubles as the answer "not a type word", and callers use it to test whether a
// declaration or return type starts here.
Type typeFromWord(const std::string& w) {
  if (w == "int") return Type::Int;
  if (w == "float") return Type::Float;
  if (w == "string") return Type::String;
  return Type::None;
}

// Writes *value only when it returns true. Callers that need just the test still pass a dummy.
bool isBoolWord(const std::string& w, int* value) {
  if (w == "true" || w == "on" || w == "yes") {
    *value = 1;
    return true;
  }
  if (w == "false" || w == "off" || w == "no") {
    *value = 0;
    return true;
  }
  return false;
}

class Parser {
 public:
  Parser(const std::string& text, int firstLine) : t_(text), line_(firstLine) {}

  std::vector<StmtPtr> program() {
    std::vector<StmtPtr> out;
    for (;;) {
      skipSpace();
      if (eof()) break;
      out.push_back(statement());
    }
    return out;
  }

 private:
  // ---- scanning ----
  bool eof() const { return p_ >= t_.size(); }
  // Reading past the end gives '\0', so lookahead loops stop there without a bounds check of their
  // own.
  char peek(size_t k = 0) const { return p_ + k < t_.size() ? t_[p_ + k] : '\0'; }
  // The line count is kept here, one newline at a time. Code that moves p_ directly must restore
  // line_ too, as forStatement() does.
  void advance(size_t n = 1) {
    for (size_t k = 0; k < n && p_ < t_.size(); ++k) {
      if (t_[p_] == '\n') ++line_;
      ++p_;
    }
  }
  // Reports the line the scan has reached, which can be later than the start of the statement when
  // blanks or comments were already skipped.
  [[noreturn]] void fail(const std::string& detail = "") const {
    Error e;
    e.line = line_;
    e.text = detail.empty() ? "Syntax error" : "Syntax error: " + detail;
    throw e;
  }

  void skipSpace() {
    for (;;) {
      char c = peek();
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        advance();
      } else if (c == '/' && peek(1) == '/') {
        while (!eof() && peek() != '\n') advance();
      } else if (c == '/' && peek(1) == '*') {
        advance(2);
        while (!eof() && !(peek() == '*' && peek(1) == '/')) advance();
        if (eof()) fail("unterminated comment");
        advance(2);
      } else {
        return;
      }
    }
  }

  // Tests for a prefix only: at("=") is also true on "==". Blanks and comments before the operator
  // are consumed even when the answer is false, so afterwards peek() shows the next significant
  // character.
  bool at(const char* op) {
    skipSpace();
    for (size_t k = 0; op[k]; ++k) {
      if (peek(k) != op[k]) return false;
    }
    return true;
  }
  bool accept(const char* op) {
    if (!at(op)) return false;
    size_t n = 0;
    while (op[n]) ++n;
    advance(n);
    return true;
  }
  void expect(const char* op) {
    if (!accept(op)) fail(std::string("'") + op + "' expected");
  }
  // An operator that is not the start of a longer one ("=" but not "==").
  bool acceptAlone(const char* op, const char* notFollowedBy) {
    if (!at(op)) return false;
    size_t n = 0;
    while (op[n]) ++n;
    // Each character of notFollowedBy is a separate one-character veto on what comes right after
    // the operator.
    for (const char* f = notFollowedBy; *f; ++f) {
      if (peek(n) == *f) return false;
    }
    advance(n);
    return true;
  }

  // Returns the longest word at the position without consuming it, or an empty string if none
  // starts there. Blanks before it are consumed, so callers can follow with advance(w.size()) and
  // land exactly at its end.
  std::string peekWord() {
    skipSpace();
    size_t k = 0;
    if (!identStart(peek())) return "";
    while (identChar(peek(k))) ++k;
    return t_.substr(p_, k);
  }
  bool acceptWord(const std::string& w) {
    // Compares whole words, so "format" is not taken for "for" with something after it.
    if (peekWord() != w) return false;
    advance(w.size());
    return true;
  }
  std::string identifier() {
    std::string w = peekWord();
    if (w.empty()) fail("name expected");
    advance(w.size());
    return w;
  }
  std::string variableName() {
    skipSpace();
    if (peek() != '$') fail("variable expected");
    advance();
    size_t k = 0;
    while (identChar(peek(k))) ++k;
    if (!k) fail("variable name expected");
    std::string n = t_.substr(p_, k);
    advance(k);
    return n;
  }

  ExprPtr make(ExprKind kind) {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    // The node gets the line at the time of the call, so make() must run before the rest of the
    // construct is scanned if the node is to carry its starting line.
    e->line = line_;
    return e;
  }
  ExprPtr literal(const Value& v) {
    ExprPtr e = make(ExprKind::Literal);
    e->value = v;
    return e;
  }

  // Expects the position to be on the opening quote and leaves it after the closing one. Raw
  // newlines inside the quotes are kept as text.
  std::string stringLiteral() {
    advance();  // opening quote
    std::string out;
    for (;;) {
      if (eof()) fail("unterminated string");
      char c = peek();
      if (c == '"') {
        advance();
        return out;
      }
      if (c == '\\') {
        char n = peek(1);
        switch (n) {
          case 'n':
            out += '\n';
            break;
          case 't':
            out += '\t';
            break;
          case 'r':
            out += '\r';
            break;
          // peek() gives '\0' when the backslash is the last character. fail() does not return, so
          // nothing falls through to the default.
          case '\0':
            fail("unterminated string");
          default:
            // An escape without a special meaning yields the character itself, which is how an
            // escaped quote or backslash gets into the text.
            out += n;
            break;
        }
        advance(2);
        continue;
      }
      out += c;
      advance();
    }
  }

  // A number at the scan position (with an optional sign when `signed`).
  bool numberAt(size_t* length, Value* v) const {
    // Looks ahead with k and never moves the position; the caller advances by *length if it
    // accepts the number. Both outputs are left alone when the result is false.
    size_t k = 0;
    if (peek(k) == '-' || peek(k) == '+') ++k;
    size_t digitsStart = k;
    if (peek(k) == '0' && (peek(k + 1) == 'x' || peek(k + 1) == 'X')) {
      size_t h = k + 2;
      while (std::isxdigit(static_cast<unsigned char>(peek(h)))) ++h;
      // "0x" without a hex digit is no number. For "-0x10", k is 1 and h ends at 5, so *length is
      // 5 and the value is -16.
      if (h == k + 2) return false;
      *length = h;
      long long n = std::strtoll(t_.substr(p_ + k + 2, h - k - 2).c_str(), nullptr, 16);
      *v = Value::ofInt(static_cast<int>(peek() == '-' ? -n : n));
      return true;
    }
    bool isFloat = false;
    while (std::isdigit(static_cast<unsigned char>(peek(k)))) ++k;
    if (peek(k) == '.') {
      isFloat = true;
      ++k;
      while (std::isdigit(static_cast<unsigned char>(peek(k)))) ++k;
    }
    // Needs at least one digit: "." and "-." are refused, while "5." and ".5" both pass with a
    // length of 2.
    if (k == digitsStart || (k == digitsStart + 1 && isFloat)) return false;
    // The exponent counts only if a digit follows. "1e3" is a float of length 3, but "2e" stops at
    // length 1 as the int 2, and the caller decides what the leftover "e" means.
    if (peek(k) == 'e' || peek(k) == 'E') {
      size_t e = k + 1;
      if (peek(e) == '-' || peek(e) == '+') ++e;
      if (std::isdigit(static_cast<unsigned char>(peek(e)))) {
        isFloat = true;
        while (std::isdigit(static_cast<unsigned char>(peek(e)))) ++e;
        k = e;
      }
    }
    // Base 10 is fixed for integers, so a leading zero does not mean octal: "010" is ten.
    std::string text = t_.substr(p_, k);
    if (isFloat) {
      *v = Value::ofFloat(std::strtod(text.c_str(), nullptr));
    } else {
      *v = Value::ofInt(static_cast<int>(std::strtoll(text.c_str(), nullptr, 10)));
    }
    *length = k;
    return true;
  }

  // ---- statements ----
  StmtPtr makeStmt(StmtKind kind, int line) {
    auto s = std::make_unique<Stmt>();
    s->kind = kind;
    s->line = line;
    return s;
  }

  void endStatement() {
    skipSpace();
    if (accept(";")) return;
    // The last statement before a closing brace or the end of the text may omit its semicolon. The
    // brace is left for block() or the switch loop to consume.
    if (eof() || peek() == '}') return;
    fail("';' expected");
  }

  // Bounds the parser's recursion, so that text nested without end fails instead of exhausting
  // the stack.
  struct Nesting {
    explicit Nesting(Parser* p) : parser(p) {
      // Counts a level for each active statement(), expression() and unary() call, so one pair of
      // parentheses in an expression costs two levels. The destructor gives the level back on
      // normal return and on a throw alike.
      if (++parser->depth_ > kMaxNesting) parser->fail("nesting too deep");
    }
    ~Nesting() { --parser->depth_; }
    Parser* parser;
  };
  static constexpr int kMaxNesting = 256;

  StmtPtr statement() {
    Nesting nesting(this);
    skipSpace();
    // Taken after skipSpace() so that the node carries the line of its first character rather than
    // that of a preceding blank or comment.
    int line = line_;
    if (accept(";")) return makeStmt(StmtKind::Empty, line);
    if (accept("{")) {
      StmtPtr s = makeStmt(StmtKind::Block, line);
      s->body = block();
      return s;
    }
    // The word is only looked at here. Each branch, or the method it calls, has to step over the
    // keyword itself.
    std::string w = peekWord();
    if (w == "if") return ifStatement();
    if (w == "while") {
      advance(w.size());
      StmtPtr s = makeStmt(StmtKind::While, line);
      expect("(");
      s->expr = expression();
      expect(")");
      s->then = statement();
      return s;
    }
    if (w == "do") {
      advance(w.size());
      StmtPtr s = makeStmt(StmtKind::DoWhile, line);
      s->then = statement();
      if (!acceptWord("while")) fail("'while' expected");
      expect("(");
      s->expr = expression();
      expect(")");
      endStatement();
      return s;
    }
    if (w == "for") return forStatement();
    if (w == "switch") return switchStatement();
    if (w == "break" || w == "continue") {
      advance(w.size());
      endStatement();
      return makeStmt(w == "break" ? StmtKind::Break : StmtKind::Continue, line);
    }
    if (w == "return") {
      advance(w.size());
      StmtPtr s = makeStmt(StmtKind::Return, line);
      skipSpace();
      // A bare return leaves expr null. The three characters tested are the same ones
      // endStatement() accepts as an end.
      if (peek() != ';' && peek() != '}' && !eof()) s->expr = expression();
      endStatement();
      return s;
    }
    if (w == "global" || w == "proc" || typeFromWord(w) != Type::None) {
      bool global = false;
      if (w == "global") {
        advance(w.size());
        global = true;
        // After "global" the next word decides again: "proc" starts a procedure, a type word
        // starts a declaration, and anything else fails.
        w = peekWord();
      }
      if (w == "proc") return procedure(global, line);
      Type type = typeFromWord(w);
      if (type == Type::None) fail("type expected");
      advance(w.size());
      return declaration(type, global, line);
    }
    if (w == "vector" || w == "matrix") fail("the " + w + " type is not available");
    if (!w.empty()) {
      int boolValue = 0;
      // A parenthesis touching the name makes a function call, so print("x") is parsed as an
      // expression. With a blank, as in print ("x"), it is a command whose argument is in
      // parentheses.
      bool call = peek(w.size()) == '(';
      if (!call && !isBoolWord(w, &boolValue)) {
        StmtPtr s = makeStmt(StmtKind::Expr, line);
        s->expr = commandCall(0);
        endStatement();
        return s;
      }
    }
    // Reached for calls, boolean words and text that starts with no word, such as "$x = 1" or a
    // back quote.
    StmtPtr s = makeStmt(StmtKind::Expr, line);
    s->expr = expression();
    endStatement();
    return s;
  }

  // The caller has already consumed the opening brace; the closing one is consumed here.
  std::vector<StmtPtr> block() {
    std::vector<StmtPtr> out;
    for (;;) {
      skipSpace();
      if (accept("}")) return out;
      if (eof()) fail("'}' expected");
      out.push_back(statement());
    }
  }

  StmtPtr ifStatement() {
    int line = line_;
    advance(2);
    StmtPtr s = makeStmt(StmtKind::If, line);
    expect("(");
    s->expr = expression();
    expect(")");
    s->then = statement();
    // An inner if looks for "else" before it returns to the outer one, so an else belongs to the
    // nearest if.
    if (acceptWord("else")) s->otherwise = statement();
    return s;
  }

  StmtPtr forStatement() {
    int line = line_;
    advance(3);
    expect("(");
    // for ($x in $array)
    size_t save = p_;
    int saveLine = line_;
    skipSpace();
    // Tries the for-in form first, because both forms can start with a variable. In "for ($i = 0;
    // ...)" the word after $i is not "in", so position and line are rewound together and the text
    // is read again as an ordinary loop.
    if (peek() == '$' || typeFromWord(peekWord()) != Type::None) {
      Type declared = typeFromWord(peekWord());
      if (declared != Type::None) advance(peekWord().size());
      std::string var = variableName();
      if (acceptWord("in")) {
        StmtPtr s = makeStmt(StmtKind::ForIn, line);
        s->var = var;
        s->declType = declared;
        s->expr = expression();
        expect(")");
        s->then = statement();
        return s;
      }
      p_ = save;
      line_ = saveLine;
    }
    StmtPtr s = makeStmt(StmtKind::For, line);
    // Each of the three parts may be empty and then stays null. at() does not consume the
    // separator, so the expect() that follows still finds it.
    if (!at(";")) s->init = expression();
    expect(";");
    if (!at(";")) s->expr = expression();
    expect(";");
    if (!at(")")) s->step = expression();
    expect(")");
    s->then = statement();
    return s;
  }

  StmtPtr switchStatement() {
    int line = line_;
    advance(6);
    StmtPtr s = makeStmt(StmtKind::Switch, line);
    expect("(");
    s->expr = expression();
    expect(")");
    expect("{");
    for (;;) {
      skipSpace();
      if (accept("}")) break;
      SwitchCase c;
      if (acceptWord("case")) {
        c.value = expression();
      } else if (!acceptWord("default")) {
        fail("'case' expected");
      }
      expect(":");
      for (;;) {
        std::string w = peekWord();
        skipSpace();
        // This test has to come before statement(), which would otherwise read "case" as the name
        // of a command. Directly stacked labels such as "case 1: case 2:" give the first entry an
        // empty body. At the end of the text the outer loop fails, as it finds no label.
        if (w == "case" || w == "default" || peek() == '}' || eof()) break;
        c.body.push_back(statement());
      }
      s->cases.push_back(std::move(c));
    }
    return s;
  }

  StmtPtr declaration(Type type, bool global, int line) {
    StmtPtr s = makeStmt(StmtKind::Declare, line);
    s->declType = type;
    s->global = global;
    do {
      Declarator d;
      d.line = line_;
      d.name = variableName();
      if (accept("[")) {
        d.isArray = true;
        if (!accept("]")) {
          // The size is parsed to move past it and to report syntax errors in it, then its tree is
          // dropped.
          expression();  // a size: arrays grow as needed
          expect("]");
        }
      }
      // expression() stops at a comma, so in "int $a = 1, $b" the comma starts the next
      // declarator.
      if (acceptAlone("=", "=")) d.init = expression();
      s->decls.push_back(std::move(d));
    } while (accept(","));
    endStatement();
    return s;
  }

  // For return types, where the brackets follow the type, as in "string[]". Parameters carry them
  // after the name instead, as in "string $names[]", so procedure() reads those itself.
  Type typeWithArray() {
    Type t = typeFromWord(peekWord());
    if (t == Type::None) fail("type expected");
    advance(peekWord().size());
    if (accept("[")) {
      expect("]");
      t = arrayOf(t);
    }
    return t;
  }

  StmtPtr procedure(bool global, int line) {
    advance(4);  // proc
    auto proc = std::make_shared<Procedure>();
    proc->global = global;
    std::string w = peekWord();
    // Without a type word the procedure keeps the default return type, and the word already seen
    // is its name.
    if (typeFromWord(w) != Type::None) proc->returnType = typeWithArray();
    proc->name = identifier();
    expect("(");
    if (!accept(")")) {
      do {
        Type t = typeFromWord(peekWord());
        if (t == Type::None) fail("parameter type expected");
        advance(peekWord().size());
        std::string name = variableName();
        if (accept("[")) {
          expect("]");
          t = arrayOf(t);
        }
        proc->params.emplace_back(t, name);
      } while (accept(","));
      expect(")");
    }
    expect("{");
    // expect() has consumed the opening brace, as block() requires.
    proc->body = block();
    StmtPtr s = makeStmt(StmtKind::Proc, line);
    s->proc = proc;
    return s;
  }

  // ---- command syntax ----
  // `closer` is ')' inside parentheses, '`' inside backquotes, 0 for a statement.
  ExprPtr commandCall(char closer) {
    // Made before the arguments are read, so the node has the line of the command name.
    ExprPtr e = make(ExprKind::Command);
    const size_t start = p_;
    e->name = identifier();
    for (;;) {
      skipSpace();
      char c = peek();
      // A newline does not end a command, as skipSpace() passes over it. The end mark is left
      // unconsumed for endStatement() or the caller's expect().
      if (eof() || c == ';' || c == '}') {
        if (closer) fail(std::string("'") + closer + "' expected");
        break;
      }
      if (closer && c == closer) break;
      // A back quote that does not close this command starts a command substitution.
      if (c == ')') fail();
      bool flag = false;
      ExprPtr arg;
      // A letter or underscore must follow the dash, so "-5" is not a flag and bareWord() turns it
      // into the int -5.
      if (c == '-' && identStart(peek(1))) {
        size_t k = 1;
        while (identChar(peek(k))) ++k;
        arg = literal(Value::ofString(t_.substr(p_, k)));
        advance(k);
        flag = true;
      } else if (c == '-' && (peek(1) == ' ' || peek(1) == '\t') && blankThenIdentifier()) {
        // "- rename": a dash set apart from its flag name still names the flag.
        advance(1);
        skipSpace();
        size_t k = 0;
        while (identChar(peek(k))) ++k;
        arg = literal(Value::ofString("-" + t_.substr(p_, k)));
        advance(k);
        flag = true;
      } else if (c == '"') {
        arg = literal(Value::ofString(stringLiteral()));
      } else if (c == '$') {
        arg = postfix(variable());
      } else if (c == '(') {
        advance();
        arg = parenthesized();
      } else if (c == '`') {
        arg = backquoted();
      } else if (c == '{') {
        arg = arrayLiteral();
      } else {
        arg = bareWord();
      }
      e->args.push_back(std::move(arg));
      // args and isFlag grow together, so the same index describes the same argument. A quoted
      // "-name" gets 0 here, unlike the bare one.
      e->isFlag.push_back(flag ? 1 : 0);
    }
    // Keeps the command's own text, including blanks or comments skipped before its end. The
    // semicolon is added because it has not been consumed yet.
    e->source = t_.substr(start, p_ - start);
    if (!closer && peek() == ';') e->source += ';';
    return e;
  }

  // After a dash: blanks on the same line, then the start of an identifier.
  bool blankThenIdentifier() {
    size_t k = 1;
    while (peek(k) == ' ' || peek(k) == '\t') ++k;
    return identStart(peek(k));
  }

  // Runs to the next blank, quote, bracket or semicolon listed below, so names with characters
  // like "|", "." or ":" stay in one piece.
  ExprPtr bareWord() {
    size_t k = 0;
    for (;;) {
      char c = peek(k);
      if (c == '\0' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ';' || c == ')' || c == '(' ||
          c == '`' || c == '"' || c == '{' || c == '}')
        break;
      ++k;
    }
    // Fails on an empty word, since returning one would let the loop in commandCall() repeat
    // without moving.
    if (!k) fail();
    std::string word = t_.substr(p_, k);
    size_t numberLength = 0;
    Value number;
    // The number has to fill the whole word: "1.5" becomes a float, while "1.5abc" has a number
    // length of 3 against 6 and stays a string.
    if (numberAt(&numberLength, &number) && numberLength == k) {
      advance(k);
      return literal(number);
    }
    advance(k);
    return literal(Value::ofString(word));
  }

  ExprPtr backquoted() {
    advance();  // `
    skipSpace();
    ExprPtr e = commandCall('`');
    expect("`");
    return e;
  }

  // After "(": a command in command syntax or an expression, then ")".
  ExprPtr parenthesized() {
    std::string w = peekWord();
    int boolValue = 0;
    ExprPtr e;
    // "(ls -sl)" is read as a command, while "(size($a))" and "(true)" are expressions.
    if (!w.empty() && peek(w.size()) != '(' && !isBoolWord(w, &boolValue)) {
      e = commandCall(')');
    } else {
      e = expression();
    }
    expect(")");
    return e;
  }

  // ---- expressions ----
  ExprPtr expression() {
    Nesting nesting(this);
    return assignment();
  }

  ExprPtr assignment() {
    // The left side is parsed as a full ternary before it is known to be a target, and
    // checkAssignable() then rejects results such as "$a + $b".
    ExprPtr lhs = ternary();
    static const char* const ops[] = {"+=", "-=", "*=", "/="};
    for (const char* op : ops) {
      if (at(op)) {
        checkAssignable(*lhs);
        advance(2);
        ExprPtr e = make(ExprKind::Assign);
        // A compound assignment stores only its arithmetic operator: "+=" is kept as "+", and a
        // plain assignment as "=".
        e->name = std::string(1, op[0]);
        e->args.push_back(std::move(lhs));
        e->args.push_back(assignment());
        return e;
      }
    }
    if (acceptAlone("=", "=")) {
      checkAssignable(*lhs);
      ExprPtr e = make(ExprKind::Assign);
      e->name = "=";
      e->args.push_back(std::move(lhs));
      // Recursing on the right makes "$a = $b = 1" assign $b first in the tree, as $a = ($b = 1).
      e->args.push_back(assignment());
      return e;
    }
    return lhs;
  }

  void checkAssignable(const Expr& e) const {
    if (e.kind != ExprKind::Variable && e.kind != ExprKind::Index) fail("only variables can be assigned");
  }

  ExprPtr ternary() {
    ExprPtr c = binary(0);
    if (!accept("?")) return c;
    ExprPtr e = make(ExprKind::Ternary);
    e->args.push_back(std::move(c));
    e->args.push_back(assignment());
    expect(":");
    // The last branch can hold another ternary, so "a ? b : c ? d : e" groups as a ? b : (c ? d :
    // e).
    e->args.push_back(assignment());
    return e;
  }

  // Binary operators by precedence level, loosest first.
  ExprPtr binary(int level) {
    static const std::vector<std::vector<const char*>> levels = {
        {"||"}, {"&&"}, {"==", "!="}, {"<=", ">=", "<", ">"}, {"+", "-"}, {"*", "/", "%"}};
    // Past the tightest level come the operands. The list order sets precedence, so a new level
    // changes how all those after it bind.
    if (level == static_cast<int>(levels.size())) return unary();
    ExprPtr lhs = binary(level + 1);
    for (;;) {
      const char* found = nullptr;
      for (const char* op : levels[static_cast<size_t>(level)]) {
        if (!at(op)) continue;
        size_t n = std::string(op).size();
        // "+=" and friends belong to assignment; "++" to the operand.
        if (n == 1 &&
            (peek(1) == '=' || (op[0] == '+' && peek(1) == '+') || (op[0] == '-' && peek(1) == '-')))
          continue;
        found = op;
        break;
      }
      if (!found) return lhs;
      int line = line_;
      advance(std::string(found).size());
      ExprPtr e = make(ExprKind::Binary);
      e->line = line;
      e->name = found;
      e->args.push_back(std::move(lhs));
      // The right side is read one level tighter and the loop folds to the left: "8-3-2" becomes
      // (8-3)-2, and in "1+2*3" the right side of the plus is the whole 2*3.
      e->args.push_back(binary(level + 1));
      lhs = std::move(e);
    }
  }

  ExprPtr unary() {
    // Chains of signs such as "- - -1" recurse here without passing through expression(), so they
    // need their own nesting guard.
    Nesting nesting(this);
    if (accept("++") || (at("--") && (advance(2), true))) {
      // Both alternatives have just moved past the operator, so the character behind the position
      // tells which one it was.
      bool inc = t_[p_ - 1] == '+';
      ExprPtr e = make(ExprKind::IncDec);
      e->name = inc ? "++" : "--";
      e->prefix = true;
      // postfix() runs first so that "++$a[0]" steps the element. A target that is itself an
      // increment, as in "++$a++", is then refused.
      ExprPtr target = postfix(primary());
      checkAssignable(*target);
      e->args.push_back(std::move(target));
      return e;
    }
    if (at("-") || at("!") || at("+")) {
      char op = peek();
      // A signed number literal binds as one value.
      advance();
      ExprPtr e = make(ExprKind::Unary);
      e->name = std::string(1, op);
      e->args.push_back(unary());
      return e;
    }
    return postfix(primary());
  }

  ExprPtr postfix(ExprPtr e) {
    for (;;) {
      // Only a plain variable can be indexed; once it has become an Index node a second bracket is
      // not taken. Blanks before the bracket are allowed, so "$a [0]" is an index even in a
      // command argument.
      if (e->kind == ExprKind::Variable && at("[")) {
        advance();
        ExprPtr idx = make(ExprKind::Index);
        idx->name = e->name;
        idx->args.push_back(expression());
        expect("]");
        e = std::move(idx);
        continue;
      }
      if ((e->kind == ExprKind::Variable || e->kind == ExprKind::Index) && (at("++") || at("--"))) {
        ExprPtr inc = make(ExprKind::IncDec);
        inc->name = peek() == '+' ? "++" : "--";
        advance(2);
        // The prefix flag is not set here, which separates "$a++" from "++$a". The new node
        // matches neither test above, so the loop ends on the next round.
        inc->args.push_back(std::move(e));
        e = std::move(inc);
        continue;
      }
      return e;
    }
  }

  ExprPtr variable() {
    ExprPtr e = make(ExprKind::Variable);
    e->name = variableName();
    return e;
  }

  ExprPtr arrayLiteral() {
    ExprPtr e = make(ExprKind::ArrayLiteral);
    advance();  // {
    if (accept("}")) return e;
    do {
      e->args.push_back(expression());
    } while (accept(","));
    expect("}");
    return e;
  }

  ExprPtr primary() {
    skipSpace();
    char c = peek();
    if (c == '"') return literal(Value::ofString(stringLiteral()));
    if (c == '$') return variable();
    if (c == '(') {
      advance();
      skipSpace();
      return parenthesized();
    }
    if (c == '`') return backquoted();
    if (c == '{') return arrayLiteral();
    size_t length = 0;
    Value number;
    // Signs are not read here: unary() has taken them already, so "-5" in an expression is a Unary
    // node over 5.
    if ((std::isdigit(static_cast<unsigned char>(c)) || c == '.') && numberAt(&length, &number)) {
      // Rejects a number that runs into a word, such as "12abc", instead of splitting it in two.
      if (identChar(peek(length))) fail("bad number");
      advance(length);
      return literal(number);
    }
    std::string w = peekWord();
    if (w.empty()) fail(eof() ? "unexpected end of text" : std::string("unexpected '") + c + "'");
    int boolValue = 0;
    // A boolean word directly followed by a parenthesis is treated as a call to something of that
    // name.
    if (isBoolWord(w, &boolValue) && peek(w.size()) != '(') {
      advance(w.size());
      return literal(Value::ofInt(boolValue));
    }
    ExprPtr e = make(ExprKind::Call);
    e->name = identifier();
    // The parenthesis must touch the name, because peek() skips no blanks.
    if (peek() != '(') fail("'(' expected after " + e->name);
    advance();
    if (!accept(")")) {
      do {
        e->args.push_back(expression());
      } while (accept(","));
      expect(")");
    }
    return e;
  }

  // Held by reference, so the text must outlive the parser. parse() meets this by finishing the
  // whole run within one call.
  const std::string& t_;
  size_t p_ = 0;
  int line_ = 1;
  int depth_ = 0;
};

}  // namespace

std::vector<StmtPtr> parse(const std::string& text, int firstLine) {
  return Parser(text, firstLine).program();
}

}  // namespace mel
}  // namespace mhost
