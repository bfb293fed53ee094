#include <rihost/RibReader.h>

#include <rihost/RibRequests.h>

#include <zlib.h>

#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>

namespace rihost {

namespace {

enum class TokenType { Word, Number, String, Open, Close, Bad, End };

struct Token {
  TokenType type = TokenType::End;
  std::string_view raw;
  std::string text;  // a string token's value, escapes resolved
  double number = 0;
  bool integral = false;
  int line = 0;
  int column = 0;
};

bool isWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isDelimiter(char c) {
  return std::isspace(static_cast<unsigned char>(c)) || c == '[' || c == ']' || c == '"' || c == '#';
}

// The block structure of a stream: every block begun is ended, innermost first, and a motion
// block holds one request of one kind per motion time.
class BlockChecker {
 public:
  /// Takes a request in stream order; false when it is to be left out (an end without its
  /// beginning). Problems are added to `errors`.
  bool accept(const RibRequest& r, std::vector<std::string>& errors) {
    if (!open_.empty() && open_.back().begin == "MotionBegin" && r.name != "MotionEnd") {
      if (!beginOf(r.name).empty() || !endOf(r.name).empty() || r.name == "Else" || r.name == "ElseIf") {
        // A block request ends the motion block without its MotionEnd.
        unclosed(open_.back(), errors);
        open_.pop_back();
      } else {
        Open& motion = open_.back();
        ++motion.seen;
        if (motion.first.empty()) {
          motion.first = r.name;
        } else if (r.name != motion.first && !motion.mixed) {
          motion.mixed = true;
          errors.push_back(motion.where.text() + ": the motion block holds both " + motion.first + " and " + r.name);
        }
        return true;
      }
    }
    const std::string end = endOf(r.name);
    if (!end.empty()) {
      if (r.name == "FrameBegin" || r.name == "WorldBegin") {
        for (const Open& o : open_) {
          if (o.begin == "WorldBegin" || (o.begin == "FrameBegin" && r.name == "FrameBegin"))
            errors.push_back(r.where.text() + ": " + r.name + " inside the " + o.begin + " block of " + o.where.text());
        }
      }
      Open o;
      o.begin = r.name;
      o.where = r.where;
      if (r.name == "MotionBegin" && !r.args.empty()) o.times = r.args[0].size();
      open_.push_back(std::move(o));
      return true;
    }
    if (r.name == "Else" || r.name == "ElseIf") {
      if (open_.empty() || open_.back().begin != "IfBegin") {
        errors.push_back(r.where.text() + ": " + r.name + " outside an IfBegin block; it is left out");
        return false;
      }
      return true;
    }
    const std::string begin = beginOf(r.name);
    if (begin.empty()) return true;
    std::size_t at = open_.size();
    while (at > 0 && open_[at - 1].begin != begin) --at;
    if (at == 0) {
      errors.push_back(r.where.text() + ": " + r.name + " without its " + begin + "; it is left out");
      return false;
    }
    while (open_.size() > at) {
      unclosed(open_.back(), errors);
      open_.pop_back();
    }
    const Open& closed = open_.back();
    if (closed.begin == "MotionBegin" && closed.seen != closed.times) {
      errors.push_back(closed.where.text() + ": the motion block of " + std::to_string(closed.times) +
                       (closed.times == 1 ? " time" : " times") + " holds " + std::to_string(closed.seen) +
                       (closed.seen == 1 ? " request" : " requests"));
    }
    open_.pop_back();
    return true;
  }

  /// At the end of the stream: every block still open is reported, outermost first.
  void finish(std::vector<std::string>& errors) {
    for (const Open& o : open_) unclosed(o, errors);
    open_.clear();
  }

 private:
  struct Open {
    std::string begin;
    FileLoc where;
    std::size_t times = 0;
    std::size_t seen = 0;
    std::string first;
    bool mixed = false;
  };

  static constexpr std::pair<const char*, const char*> kBlocks[] = {
      {"FrameBegin", "FrameEnd"},         {"WorldBegin", "WorldEnd"},       {"AttributeBegin", "AttributeEnd"},
      {"TransformBegin", "TransformEnd"}, {"MotionBegin", "MotionEnd"},     {"SolidBegin", "SolidEnd"},
      {"ObjectBegin", "ObjectEnd"},       {"ArchiveBegin", "ArchiveEnd"},   {"ResourceBegin", "ResourceEnd"},
      {"IfBegin", "IfEnd"},
  };

  // The end of a block-beginning request, or empty.
  static std::string endOf(const std::string& name) {
    for (const auto& b : kBlocks)
      if (name == b.first) return b.second;
    return {};
  }
  // The beginning of a block-ending request, or empty.
  static std::string beginOf(const std::string& name) {
    for (const auto& b : kBlocks)
      if (name == b.second) return b.first;
    return {};
  }

  static void unclosed(const Open& o, std::vector<std::string>& errors) {
    errors.push_back(o.where.text() + ": " + o.begin + " without its " + endOf(o.begin));
  }

  std::vector<Open> open_;
};

}  // namespace

// Reads tokens with one token of look-ahead and hands whole requests to the reader's target.
class RibParser {
 public:
  RibParser(RibReader& reader, std::string_view text, const std::string& file)
      : reader_(reader), text_(text), file_(file) {}

  bool run() {
    std::size_t errorsBefore = reader_.errors_.size();
    for (;;) {
      const Token& t = peek();
      if (t.type == TokenType::End) break;
      if (t.type != TokenType::Word) {
        error(t, "expected a request, found " + describe(t));
        skipToNextRequest();
        continue;
      }
      Token word = take();
      if (!readRequest(word)) skipToNextRequest();
    }
    finishBlocks();
    return reader_.errors_.size() == errorsBefore;
  }

 private:
  RibReader& reader_;
  std::string_view text_;
  const std::string& file_;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::size_t lineStart_ = 0;
  Token ahead_;
  bool haveAhead_ = false;

  static std::string describe(const Token& t) {
    switch (t.type) {
      case TokenType::Word:
        return "the word " + std::string(t.raw);
      case TokenType::Number:
        return "the number " + std::string(t.raw);
      case TokenType::String:
        return "a string";
      case TokenType::Open:
        return "\"[\"";
      case TokenType::Close:
        return "\"]\"";
      case TokenType::Bad:
        return t.text.empty() ? "an unreadable byte" : t.text;
      case TokenType::End:
        return "the end of the text";
    }
    return "?";
  }

  void error(const Token& at, const std::string& what) {
    FileLoc loc{file_, at.line, at.column};
    reader_.errors_.push_back(loc.text() + ": " + what);
  }

  const Token& peek() {
    if (!haveAhead_) {
      ahead_ = scan();
      haveAhead_ = true;
    }
    return ahead_;
  }

  Token take() {
    peek();
    haveAhead_ = false;
    return std::move(ahead_);
  }

  void skipToNextRequest() {
    while (peek().type != TokenType::Word && peek().type != TokenType::End) take();
  }

  void newLine() {
    ++line_;
    lineStart_ = pos_ + 1;
  }

  void skipSpaceAndComments() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '\n') {
        newLine();
        ++pos_;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++pos_;
      } else if (c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (c == '\\' && continuesLine(pos_ + 1)) {
        // A backslash that ends a line joins the next one to it.
        pos_ = text_.find('\n', pos_);
      } else {
        break;
      }
    }
  }

  // True when only blanks lie between `at` and the end of its line (and a line end follows).
  bool continuesLine(std::size_t at) const {
    while (at < text_.size() && (text_[at] == ' ' || text_[at] == '\t' || text_[at] == '\r')) ++at;
    return at < text_.size() && text_[at] == '\n';
  }

  Token scan() {
    skipSpaceAndComments();
    Token t;
    t.line = line_;
    t.column = static_cast<int>(pos_ - lineStart_) + 1;
    if (pos_ >= text_.size()) {
      t.type = TokenType::End;
      return t;
    }
    std::size_t start = pos_;
    char c = text_[pos_];
    if (c == '[' || c == ']') {
      t.type = c == '[' ? TokenType::Open : TokenType::Close;
      t.raw = text_.substr(pos_++, 1);
      return t;
    }
    if (c == '"') {
      if (scanString(&t.text)) {
        t.type = TokenType::String;
      } else {
        t.type = TokenType::Bad;
        t.text = "a string that is not closed on its line";
      }
      t.raw = text_.substr(start, pos_ - start);
      return t;
    }
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7f) {
      ++pos_;
      t.type = TokenType::Bad;
      t.raw = text_.substr(start, 1);
      return t;
    }
    while (pos_ < text_.size() && !isDelimiter(text_[pos_])) ++pos_;
    t.raw = text_.substr(start, pos_ - start);
    // A word is a request name, unless the whole of it reads as a number ("nan", "inf").
    const char* first = t.raw.data();
    const char* last = first + t.raw.size();
    const char* numberStart = *first == '+' ? first + 1 : first;
    auto [end, ec] = std::from_chars(numberStart, last, t.number);
    if (ec == std::errc() && end == last && numberStart != last) {
      t.type = TokenType::Number;
      t.integral = t.raw.find_first_of(".eEnNiI") == std::string_view::npos && std::fabs(t.number) <= INT_MAX;
      return t;
    }
    t.type = isWordStart(c) ? TokenType::Word : TokenType::Bad;
    return t;
  }

  // A quoted string from the opening quote on; escapes as in C, octal included, and a backslash
  // before a line end continuing the string. A line end without a backslash ends the string as
  // unclosed, so that reading goes on with the next line.
  bool scanString(std::string* out) {
    ++pos_;
    while (pos_ < text_.size()) {
      char c = text_[pos_++];
      if (c == '"') return true;
      if (c == '\n') {
        --pos_;
        return false;
      }
      if (c != '\\') {
        *out += c;
        continue;
      }
      if (pos_ >= text_.size()) break;
      char e = text_[pos_++];
      switch (e) {
        case 'n':
          *out += '\n';
          break;
        case 't':
          *out += '\t';
          break;
        case 'r':
          *out += '\r';
          break;
        case 'b':
          *out += '\b';
          break;
        case 'f':
          *out += '\f';
          break;
        case '\n':
          ++line_;
          lineStart_ = pos_;
          break;
        default:
          if (e >= '0' && e <= '7') {
            int value = e - '0';
            for (int i = 0; i < 2 && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '7'; ++i)
              value = value * 8 + (text_[pos_++] - '0');
            *out += static_cast<char>(value);
          } else {
            *out += e;
          }
      }
    }
    return false;
  }

  bool readInt(const Token& t, int* out) {
    if (t.type != TokenType::Number || t.number != std::floor(t.number) || std::fabs(t.number) > INT_MAX) {
      error(t, "expected an integer, found " + describe(t));
      return false;
    }
    *out = static_cast<int>(t.number);
    return true;
  }

  // True when a positional argument of kind `letter` can begin with a token of `type`.
  static bool accepts(char letter, TokenType type) {
    switch (letter) {
      case 'i':
      case 'f':
        return type == TokenType::Number;
      case 's':
        return type == TokenType::String;
      case 'h':
        return type == TokenType::Number || type == TokenType::String;
      case 'b':
        return type == TokenType::String || type == TokenType::Open;
      default:
        return type == TokenType::Open;
    }
  }

  // One positional argument of kind `letter`; a handle is an integer or a string, a basis a name
  // or an array of numbers.
  bool readArgument(char letter, RibValue* out) {
    if (letter == 'h') letter = peek().type == TokenType::String ? 's' : 'i';
    if (letter == 'b') letter = peek().type == TokenType::String ? 's' : 'F';
    Token t = take();
    switch (letter) {
      case 'i': {
        int v = 0;
        if (!readInt(t, &v)) return false;
        *out = RibValue::integer(v);
        return true;
      }
      case 'f':
        if (t.type != TokenType::Number) break;
        *out = RibValue::real(static_cast<float>(t.number));
        return true;
      case 's':
        if (t.type != TokenType::String) break;
        *out = RibValue::text(std::move(t.text));
        return true;
      default:
        if (t.type != TokenType::Open) break;
        return readArrayElements(letter == 'I' ? RibKind::IntArray : letter == 'F' ? RibKind::FloatArray : RibKind::StringArray, out);
    }
    error(t, "expected " + std::string(letter == 'f' ? "a number" : letter == 's' ? "a string" : "an array") +
                 ", found " + describe(t));
    return false;
  }

  static std::optional<RibKind> declaredKind(const std::optional<Declaration>& d) {
    if (!d) return std::nullopt;
    return d->type == ValueType::String    ? RibKind::StringArray
           : d->type == ValueType::Integer ? RibKind::IntArray
                                           : RibKind::FloatArray;
  }

  // The elements of an array whose "[" was taken, into `out`. With `kind` they must be of it;
  // without, the first element chooses strings or floats and the others must be alike.
  bool readArrayElements(std::optional<RibKind> kind, RibValue* out) {
    const bool chosen = kind.has_value();
    out->kind = kind.value_or(RibKind::FloatArray);
    for (bool first = true;; first = false) {
      const Token& next = peek();
      if (next.type == TokenType::Word || next.type == TokenType::End) {
        error(next, "the array is not closed before " + describe(next));
        return false;
      }
      Token t = take();
      if (t.type == TokenType::Close) return true;
      if (!chosen && first && t.type == TokenType::String) out->kind = RibKind::StringArray;
      if (!chosen && !first && (t.type == TokenType::String) != (out->kind == RibKind::StringArray) &&
          (t.type == TokenType::String || t.type == TokenType::Number)) {
        return error(t, "an array holds both numbers and strings"), false;
      }
      if (out->kind == RibKind::StringArray) {
        if (t.type != TokenType::String) return error(t, "expected a string, found " + describe(t)), false;
        out->strings.push_back(std::move(t.text));
      } else if (out->kind == RibKind::IntArray) {
        int v = 0;
        if (!readInt(t, &v)) return false;
        out->ints.push_back(v);
      } else {
        if (t.type != TokenType::Number) return error(t, "expected a number, found " + describe(t)), false;
        out->floats.push_back(static_cast<float>(t.number));
      }
    }
  }

  // One value as written: an array, or a bare number or string (kept as a one-value array of
  // `kind`, or of the kind the token shows). A request that follows is left to be read.
  bool readValue(std::optional<RibKind> kind, RibValue* out, Token* first = nullptr) {
    const Token& next = peek();
    if (next.type == TokenType::Word || next.type == TokenType::End) {
      error(next, "expected a value, found " + describe(next));
      return false;
    }
    Token t = take();
    if (first) *first = t;
    if (t.type == TokenType::Open) return readArrayElements(kind, out);
    if (t.type != TokenType::Number && t.type != TokenType::String) {
      error(t, "expected a value, found " + describe(t));
      return false;
    }
    out->kind = kind.value_or(t.type == TokenType::String ? RibKind::StringArray : RibKind::FloatArray);
    if (out->kind == RibKind::StringArray && t.type == TokenType::String) {
      out->strings.push_back(std::move(t.text));
    } else if (out->kind == RibKind::IntArray) {
      int v = 0;
      if (!readInt(t, &v)) return false;
      out->ints.push_back(v);
    } else if (out->kind == RibKind::FloatArray && t.type == TokenType::Number) {
      out->floats.push_back(static_cast<float>(t.number));
    } else {
      error(t, "expected a parameter value, found " + describe(t));
      return false;
    }
    return true;
  }

  // A parameter's value: an array or one number or string, of the kind its declaration gives.
  bool readParamValue(const std::optional<Declaration>& d, RibValue* out) { return readValue(declaredKind(d), out); }


  // The positional arguments of a standard request, in the form its first tokens choose.
  bool readPositional(const RequestSpec& spec, RibRequest* r) {
    std::vector<std::string> forms;
    for (std::string_view form : requestForms(spec)) {
      std::string letters;
      for (char c : form)
        if (c != '(' && c != ')') letters += c;
      forms.push_back(letters);
    }
    std::vector<std::size_t> alive(forms.size());
    for (std::size_t f = 0; f < forms.size(); ++f) alive[f] = f;
    for (std::size_t k = 0;; ++k) {
      TokenType next = peek().type;
      std::vector<std::size_t> fits;
      bool ended = false;
      for (std::size_t f : alive) {
        if (k >= forms[f].size()) {
          ended = true;
        } else if (accepts(forms[f][k], next)) {
          fits.push_back(f);
        }
      }
      if (fits.empty()) {
        if (ended) return true;
        // Said as the first form expects; a request that follows is left to be read.
        char letter = forms[alive.front()][k];
        if (next == TokenType::Word || next == TokenType::End) {
          const char* what = letter == 'i' ? "an integer" : letter == 'f' ? "a number" : letter == 's' ? "a string"
                             : letter == 'h' ? "a handle" : letter == 'b' ? "a basis" : "an array";
          error(peek(), std::string("expected ") + what + ", found " + describe(peek()));
        } else {
          RibValue ignored;
          readArgument(letter, &ignored);
        }
        return false;
      }
      alive = fits;
      RibValue value;
      if (!readArgument(forms[alive.front()][k], &value)) return false;
      r->args.push_back(std::move(value));
    }
  }

  // A request outside the standard, in the generic form: its values up to the next request, the
  // longest tail of them that reads as (token, value) pairs being its parameters and any values
  // before that its arguments. Numbers are kept as floats, so that a dump reads back the same;
  // a parameter declared integer takes its numbers as integers.
  bool readGeneric(RibRequest* r, std::vector<Token>* paramTokens) {
    std::vector<Token> firsts;
    std::vector<RibValue> values;
    while (peek().type != TokenType::Word && peek().type != TokenType::End) {
      Token first;
      RibValue v;
      if (!readValue(std::nullopt, &v, &first)) return false;
      firsts.push_back(std::move(first));
      values.push_back(std::move(v));
    }
    auto pairsFrom = [&firsts](std::size_t k) {
      if ((firsts.size() - k) % 2 != 0) return false;
      for (std::size_t i = k; i < firsts.size(); i += 2)
        if (firsts[i].type != TokenType::String) return false;
      return true;
    };
    std::size_t k = 0;
    while (!pairsFrom(k)) ++k;
    for (std::size_t i = 0; i < k; ++i) {
      // A bare value stays one value.
      if (firsts[i].type != TokenType::Open)
        values[i].kind = values[i].kind == RibKind::StringArray ? RibKind::String : RibKind::Float;
      r->args.push_back(std::move(values[i]));
    }
    for (std::size_t i = k; i < firsts.size(); i += 2) {
      RibParam p;
      p.token = values[i].strings.front();
      p.value = std::move(values[i + 1]);
      std::optional<RibKind> kind =
          declaredKind(reader_.declarations_.resolve(r->name, r->args.empty() ? nullptr : &r->args[0], p.token));
      if (kind && *kind != p.value.kind && p.value.size() > 0) {
        bool integral = *kind == RibKind::IntArray && p.value.kind == RibKind::FloatArray;
        for (float f : p.value.floats) integral = integral && f == std::floor(f) && std::fabs(f) <= 16777216.0f;
        if (!integral) {
          error(firsts[i], r->name + ": parameter \"" + p.token + "\" holds values of another type than declared");
          return false;
        }
        p.value.ints.assign(p.value.floats.begin(), p.value.floats.end());
        p.value.floats.clear();
      }
      if (kind) p.value.kind = *kind;
      paramTokens->push_back(firsts[i]);
      r->params.push_back(std::move(p));
    }
    return true;
  }

  bool readRequest(const Token& word) {
    RibRequest r;
    r.name = std::string(word.raw);
    r.where = FileLoc{file_, word.line, word.column};
    const RequestSpec* spec = findRequest(r.name);
    if (r.name == "ArchiveRecord") {
      error(word, "unknown request " + r.name);
      return false;
    }
    std::vector<Token> paramTokens;
    if (!spec) {
      if (!readGeneric(&r, &paramTokens)) return false;
      return deliver(r);
    }
    if (!readPositional(*spec, &r)) return false;
    if (r.name == "version") return true;
    if (r.name == "Declare" && !reader_.declarations_.declare(r.args[0].strings[0], r.args[1].strings[0])) {
      error(word, "Declare: \"" + r.args[1].strings[0] + "\" is no declaration");
      return false;
    }
    std::string problem = checkArguments(r);
    if (!problem.empty()) {
      error(word, problem);
      return false;
    }
    std::vector<std::optional<Declaration>> declarations;
    while (spec->takesParams && peek().type == TokenType::String) {
      Token tokenName = take();
      RibParam p;
      p.token = std::move(tokenName.text);
      std::optional<Declaration> d =
          reader_.declarations_.resolve(r.name, r.args.empty() ? nullptr : &r.args[0], p.token);
      if (!readParamValue(d, &p.value)) return false;
      paramTokens.push_back(std::move(tokenName));
      declarations.push_back(d);
      r.params.push_back(std::move(p));
    }
    const Token& next = peek();
    if (next.type != TokenType::Word && next.type != TokenType::End) {
      error(next, r.name + ": unexpected " + describe(next));
      return false;
    }
    // Lengths are checked once every parameter is in: some primitives count their positions.
    PrimitiveCounts counts = primitiveCounts(r);
    std::vector<RibParam> kept;
    for (std::size_t i = 0; i < r.params.size(); ++i) {
      const std::optional<Declaration>& d = declarations[i];
      if (counts.known && d && r.params[i].value.size() != expectedValueCount(*d, counts)) {
        error(paramTokens[i], r.name + ": parameter \"" + r.params[i].token + "\" holds " +
                                  std::to_string(r.params[i].value.size()) + " values where " +
                                  std::to_string(expectedValueCount(*d, counts)) + " are needed");
        continue;
      }
      kept.push_back(std::move(r.params[i]));
    }
    r.params = std::move(kept);
    return deliver(r);
  }

  // Hands a read request on once the block structure allows it. A request that closes a block
  // that is not open is reported and left out; blocks left open and motion blocks whose requests
  // do not match their times are reported at their beginning, and their requests are kept.
  bool deliver(const RibRequest& r) {
    if (!blocks_.accept(r, reader_.errors_)) return true;
    reader_.target_.request(r);
    return true;
  }

 public:
  void finishBlocks() { blocks_.finish(reader_.errors_); }

 private:
  BlockChecker blocks_;
};

RibReader::RibReader(RibTarget& target) : target_(target) {}

bool RibReader::parse(std::string_view text, const std::string& fileName) {
  return RibParser(*this, text, fileName).run();
}

bool readRibFileBytes(const std::string& path, std::string* out) {
  // gzread reads plain files as they are, so one path serves both.
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) return false;
  out->clear();
  char buffer[1 << 16];
  int n = 0;
  while ((n = gzread(file, buffer, sizeof buffer)) > 0) out->append(buffer, static_cast<std::size_t>(n));
  bool ok = n == 0;
  gzclose(file);
  return ok;
}

bool RibReader::parseFile(const std::string& path) {
  std::string bytes;
  if (!readRibFileBytes(path, &bytes)) {
    errors_.push_back(path + ": cannot be read");
    return false;
  }
  return parse(bytes, path);
}

}  // namespace rihost
