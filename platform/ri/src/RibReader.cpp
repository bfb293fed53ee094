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
      } else {
        break;
      }
    }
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

  // One positional argument of kind `letter`.
  bool readArgument(char letter, RibValue* out) {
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
        out->kind = letter == 'I' ? RibKind::IntArray : letter == 'F' ? RibKind::FloatArray : RibKind::StringArray;
        return readArrayBody(out);
    }
    error(t, "expected " + std::string(letter == 'f' ? "a number" : letter == 's' ? "a string" : "an array") +
                 ", found " + describe(t));
    return false;
  }

  // The values of an array whose "[" was taken, into `out` of the kind it holds.
  bool readArrayBody(RibValue* out) {
    for (;;) {
      const Token& next = peek();
      if (next.type == TokenType::Word || next.type == TokenType::End) {
        error(next, "the array is not closed before " + describe(next));
        return false;
      }
      Token t = take();
      if (t.type == TokenType::Close) return true;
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

  // A parameter's value: an array or one number or string, of the kind its declaration gives.
  bool readParamValue(const std::optional<Declaration>& d, RibValue* out) {
    bool array = peek().type == TokenType::Open;
    if (array) take();
    TokenType sample = peek().type;
    if (d) {
      out->kind = d->type == ValueType::String    ? RibKind::StringArray
                  : d->type == ValueType::Integer ? RibKind::IntArray
                                                  : RibKind::FloatArray;
    } else {
      out->kind = sample == TokenType::String ? RibKind::StringArray : RibKind::FloatArray;
    }
    if (array) return readArrayBody(out);
    Token t = take();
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

  bool readRequest(const Token& word) {
    RibRequest r;
    r.name = std::string(word.raw);
    r.where = FileLoc{file_, word.line, word.column};
    const RequestSpec* spec = findRequest(r.name);
    if (!spec || r.name == "ArchiveRecord") {
      error(word, "unknown request " + r.name);
      return false;
    }
    for (char letter : spec->args) {
      if (letter == '(' || letter == ')') continue;
      RibValue value;
      if (!readArgument(letter, &value)) return false;
      r.args.push_back(std::move(value));
    }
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
    PrimitiveCounts counts = primitiveCounts(r);
    while (spec->takesParams && peek().type == TokenType::String) {
      Token tokenName = take();
      RibParam p;
      p.token = std::move(tokenName.text);
      std::optional<Declaration> d =
          reader_.declarations_.resolve(r.name, r.args.empty() ? nullptr : &r.args[0], p.token);
      if (!readParamValue(d, &p.value)) return false;
      if (d && p.value.size() != expectedValueCount(*d, counts)) {
        error(tokenName, r.name + ": parameter \"" + p.token + "\" holds " + std::to_string(p.value.size()) +
                             " values where " + std::to_string(expectedValueCount(*d, counts)) + " are needed");
        continue;
      }
      r.params.push_back(std::move(p));
    }
    const Token& next = peek();
    if (next.type != TokenType::Word && next.type != TokenType::End) {
      error(next, r.name + ": unexpected " + describe(next));
      return false;
    }
    reader_.target_.request(r);
    return true;
  }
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
