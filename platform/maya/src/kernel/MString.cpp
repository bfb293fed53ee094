#include <maya/MString.h>

#include <maya/MStringArray.h>

#include <mayahost/Strings.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <ostream>

namespace {

// Byte offset of each code point of UTF-8 text, plus the end offset.
std::vector<size_t> charOffsets(const std::string& text) {
  std::vector<size_t> offsets;
  offsets.reserve(text.size() + 1);
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0u) != 0x80u) offsets.push_back(i);
  }
  offsets.push_back(text.size());
  return offsets;
}

int charIndexOfByte(const std::vector<size_t>& offsets, size_t byte) {
  for (size_t i = 0; i + 1 < offsets.size(); ++i) {
    if (offsets[i] == byte) return static_cast<int>(i);
  }
  return -1;
}

std::string wideToUtf8(const wchar_t* text) {
  std::string out;
  for (; text && *text; ++text) {
    auto cp = static_cast<unsigned long>(*text);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

std::string trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// Whole-text integer check: optional sign, digits only.
bool wholeInteger(const std::string& raw, bool allowSign) {
  std::string s = trimmed(raw);
  if (s.empty()) return false;
  size_t i = 0;
  if (allowSign && (s[0] == '-' || s[0] == '+')) i = 1;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

bool wholeFloat(const std::string& raw) {
  std::string s = trimmed(raw);
  if (s.empty()) return false;
  char* end = nullptr;
  std::strtod(s.c_str(), &end);
  return end && *end == '\0' && end != s.c_str();
}

std::string formatNumber(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", value);
  return buf;
}

}  // namespace

MString::MString(const char* text) : text_(text ? text : "") {}
MString::MString(const char* text, int byteCount) : text_(text ? std::string(text, byteCount) : std::string()) {}
MString::MString(const wchar_t* text) : text_(wideToUtf8(text)) {}

MString& MString::operator=(const char* text) {
  text_ = text ? text : "";
  return *this;
}

MString& MString::operator+=(const MString& other) {
  text_ += other.text_;
  return *this;
}
MString& MString::operator+=(const char* other) {
  if (other) text_ += other;
  return *this;
}
MString& MString::operator+=(char c) {
  text_ += c;
  return *this;
}
MString& MString::operator+=(double value) {
  text_ += formatNumber(value);
  return *this;
}
MString& MString::operator+=(float value) {
  text_ += formatNumber(value);
  return *this;
}
MString& MString::operator+=(int value) {
  text_ += std::to_string(value);
  return *this;
}
MString& MString::operator+=(unsigned int value) {
  text_ += std::to_string(value);
  return *this;
}

bool MString::operator==(const char* other) const { return text_ == (other ? other : ""); }

const char* MString::asChar(int& byteCount) const {
  byteCount = static_cast<int>(text_.size());
  return text_.c_str();
}

unsigned int MString::numChars() const { return static_cast<unsigned int>(charOffsets(text_).size() - 1); }

MStatus MString::set(const char* text) {
  text_ = text ? text : "";
  return MS::kSuccess;
}
MStatus MString::set(const char* text, int byteCount) {
  text_ = text ? std::string(text, byteCount) : std::string();
  return MS::kSuccess;
}
MStatus MString::set(double value) {
  text_ = formatNumber(value);
  return MS::kSuccess;
}
MStatus MString::set(double value, int precision) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%.*f", precision, value);
  text_ = buf;
  return MS::kSuccess;
}

int MString::index(char c) const {
  size_t p = text_.find(c);
  return p == std::string::npos ? -1 : static_cast<int>(p);
}
int MString::rindex(char c) const {
  size_t p = text_.rfind(c);
  return p == std::string::npos ? -1 : static_cast<int>(p);
}
int MString::indexW(const MString& other) const {
  size_t p = text_.find(other.text_);
  if (p == std::string::npos) return -1;
  return charIndexOfByte(charOffsets(text_), p);
}
int MString::indexW(char c) const {
  return indexW(mhost::toMString(std::string(1, c)));
}
int MString::rindexW(const MString& other) const {
  size_t p = text_.rfind(other.text_);
  if (p == std::string::npos) return -1;
  return charIndexOfByte(charOffsets(text_), p);
}
int MString::rindexW(char c) const {
  return rindexW(mhost::toMString(std::string(1, c)));
}

MString MString::substring(int start, int end) const {
  if (start < 0) start = 0;
  if (end >= static_cast<int>(text_.size())) end = static_cast<int>(text_.size()) - 1;
  if (end < start) return MString();
  return mhost::toMString(text_.substr(static_cast<size_t>(start), static_cast<size_t>(end - start + 1)));
}

MString MString::substringW(int start, int end) const {
  std::vector<size_t> offsets = charOffsets(text_);
  int count = static_cast<int>(offsets.size()) - 1;
  if (start < 0) start = 0;
  if (end >= count) end = count - 1;
  if (end < start) return MString();
  size_t b = offsets[static_cast<size_t>(start)];
  size_t e = offsets[static_cast<size_t>(end) + 1];
  return mhost::toMString(text_.substr(b, e - b));
}

MString MString::toUpperCase() const {
  std::string out = text_;
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return mhost::toMString(out);
}
MString MString::toLowerCase() const {
  std::string out = text_;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return mhost::toMString(out);
}

MStatus MString::split(char c, MStringArray& output) const {
  output.clear();
  std::string piece;
  for (char ch : text_) {
    if (ch == c) {
      if (!piece.empty()) output.append(mhost::toMString(piece));
      piece.clear();
    } else {
      piece += ch;
    }
  }
  if (!piece.empty()) output.append(mhost::toMString(piece));
  return MS::kSuccess;
}

MString& MString::substitute(const MString& first, const MString& second) {
  if (first.text_.empty()) return *this;
  std::string out;
  size_t pos = 0;
  while (true) {
    size_t hit = text_.find(first.text_, pos);
    if (hit == std::string::npos) break;
    out.append(text_, pos, hit - pos);
    out += second.text_;
    pos = hit + first.text_.size();
  }
  out.append(text_, pos, std::string::npos);
  text_ = out;
  return *this;
}

bool MString::isShort() const {
  if (!wholeInteger(text_, true)) return false;
  long v = std::strtol(text_.c_str(), nullptr, 10);
  return v >= -32768 && v <= 32767;
}
bool MString::isInt() const { return wholeInteger(text_, true); }
bool MString::isUnsigned() const { return wholeInteger(text_, false); }
bool MString::isFloat() const { return wholeFloat(text_); }
bool MString::isDouble() const { return wholeFloat(text_); }
short MString::asShort() const { return static_cast<short>(std::strtol(text_.c_str(), nullptr, 10)); }
int MString::asInt() const { return static_cast<int>(std::strtol(text_.c_str(), nullptr, 10)); }
unsigned int MString::asUnsigned() const { return static_cast<unsigned int>(std::strtoul(text_.c_str(), nullptr, 10)); }
float MString::asFloat() const { return static_cast<float>(std::strtod(text_.c_str(), nullptr)); }
double MString::asDouble() const { return std::strtod(text_.c_str(), nullptr); }

MStatus MString::format(const MString& fmt, const MString& a1, const MString& a2, const MString& a3,
                        const MString& a4, const MString& a5, const MString& a6, const MString& a7,
                        const MString& a8, const MString& a9) {
  const MString* args[9] = {&a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8, &a9};
  const std::string& f = fmt.text_;
  std::string out;
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] == '^' && i + 2 < f.size() && f[i + 1] >= '1' && f[i + 1] <= '9' && f[i + 2] == 's') {
      out += args[f[i + 1] - '1']->text_;
      i += 2;
    } else {
      out += f[i];
    }
  }
  // fmt may be this string itself.
  text_ = std::move(out);
  return MS::kSuccess;
}

MString operator+(const MString& a, const MString& b) {
  MString r(a);
  r += b;
  return r;
}
MString operator+(const MString& a, const char* b) {
  MString r(a);
  r += b;
  return r;
}
MString operator+(const char* a, const MString& b) {
  MString r(a);
  r += b;
  return r;
}
MString operator+(const MString& a, double b) {
  MString r(a);
  r += b;
  return r;
}
MString operator+(const MString& a, float b) {
  MString r(a);
  r += b;
  return r;
}
MString operator+(const MString& a, int b) {
  MString r(a);
  r += b;
  return r;
}
MString operator+(const MString& a, unsigned int b) {
  MString r(a);
  r += b;
  return r;
}
bool operator==(const char* a, const MString& b) { return b == a; }
bool operator!=(const char* a, const MString& b) { return !(b == a); }
std::ostream& operator<<(std::ostream& os, const MString& s) {
  return os << mhost::str(s);
}

std::ostream& operator<<(std::ostream& os, const MStringArray& array) {
  for (unsigned int i = 0; i < array.length(); ++i) {
    if (i) os << ' ';
    os << array[i];
  }
  return os;
}
