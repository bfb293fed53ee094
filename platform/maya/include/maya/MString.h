#pragma once
/// Host string: UTF-8 storage. Plain indexes count bytes; the "W" variants count characters
/// (code points), as the host's wide-character indexing does.

#include <maya/MStatus.h>

#include <iosfwd>
#include <string>

class MStringArray;

class MString {
 public:
  MString() = default;
  MString(const char* text);  // NOLINT: implicit like the host's
  MString(const char* text, int byteCount);
  MString(const wchar_t* text);  // NOLINT
  MString(const std::string& text) : text_(text) {}  // NOLINT
  MString(const MString&) = default;
  MString(MString&&) noexcept = default;
  MString& operator=(const MString&) = default;
  MString& operator=(MString&&) noexcept = default;
  MString& operator=(const char* text);

  MString& operator+=(const MString& other);
  MString& operator+=(const char* other);
  MString& operator+=(char c);
  MString& operator+=(double value);
  MString& operator+=(int value);
  MString& operator+=(unsigned int value);
  MString& operator+=(float value);

  bool operator==(const MString& other) const { return text_ == other.text_; }
  bool operator!=(const MString& other) const { return text_ != other.text_; }
  bool operator==(const char* other) const;
  bool operator!=(const char* other) const { return !(*this == other); }
  bool operator<(const MString& other) const { return text_ < other.text_; }

  const char* asChar() const { return text_.c_str(); }
  const char* asChar(int& byteCount) const;
  const char* asUTF8() const { return text_.c_str(); }
  /// Byte length of the text.
  unsigned int length() const { return static_cast<unsigned int>(text_.size()); }
  /// Number of characters (code points).
  unsigned int numChars() const;
  void clear() { text_.clear(); }

  MStatus set(const char* text);
  MStatus set(const char* text, int byteCount);
  MStatus set(double value);
  MStatus set(double value, int precision);

  int index(char c) const;
  int rindex(char c) const;
  int indexW(const MString& other) const;
  int indexW(char c) const;
  int rindexW(const MString& other) const;
  int rindexW(char c) const;
  /// Bytes start..end inclusive; an empty result when the range is empty or outside the text.
  MString substring(int start, int end) const;
  /// Characters start..end inclusive.
  MString substringW(int start, int end) const;
  MString toUpperCase() const;
  MString toLowerCase() const;
  /// Splits at c; empty pieces are dropped.
  MStatus split(char c, MStringArray& output) const;
  MString& substitute(const MString& first, const MString& second);

  bool isShort() const;
  bool isInt() const;
  bool isUnsigned() const;
  bool isFloat() const;
  bool isDouble() const;
  short asShort() const;
  int asInt() const;
  unsigned int asUnsigned() const;
  float asFloat() const;
  double asDouble() const;

  /// This string becomes `fmt` with "^1s" … "^9s" replaced by the arguments in order.
  MStatus format(const MString& fmt, const MString& a1 = MString(), const MString& a2 = MString(),
                        const MString& a3 = MString(), const MString& a4 = MString(),
                        const MString& a5 = MString(), const MString& a6 = MString(),
                        const MString& a7 = MString(), const MString& a8 = MString(),
                        const MString& a9 = MString());

  /// The standard-library form, for code of the stand-in itself.
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

MString operator+(const MString& a, const MString& b);
MString operator+(const MString& a, const char* b);
MString operator+(const char* a, const MString& b);
MString operator+(const MString& a, double b);
MString operator+(const MString& a, int b);
MString operator+(const MString& a, unsigned int b);
MString operator+(const MString& a, float b);
bool operator==(const char* a, const MString& b);
bool operator!=(const char* a, const MString& b);
std::ostream& operator<<(std::ostream& os, const MString& s);

namespace std {
template <>
struct hash<MString> {
  size_t operator()(const MString& s) const noexcept { return hash<std::string>()(s.str()); }
};
}  // namespace std
