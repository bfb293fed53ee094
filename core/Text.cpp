#include "core/Text.h"

#include <win32crt/CrtConvert.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace throng {
namespace text {

std::vector<std::string> splitString(const std::string& separator, const std::string& text) {
  if (text.empty() || text == " ") return {text};
  std::vector<std::string> pieces;
  std::string rest = text;
  // A UTF-8 separator can only match at a character boundary, and byte position 0 is character
  // position 0, so byte positions give the same pieces as character positions.
  for (std::size_t p = rest.find(separator); p != std::string::npos && p > 0; p = rest.find(separator)) {
    pieces.push_back(rest.substr(0, p));
    rest.erase(0, p + separator.size());
  }
  if (!rest.empty() && rest != " ") pieces.push_back(rest);
  return pieces;
}

int parseInt(const std::string& text) {
  // Wrap like a 32-bit scanner instead of clamping.
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned long long>(value)));
}

float parseFloat(const std::string& text) { return std::strtof(text.c_str(), nullptr); }

std::string joinWithUnderscore(const std::string& text, const std::string& separator) {
  const std::vector<std::string> pieces = splitString(separator, text);
  std::string joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) joined += (i == 0 ? "" : "_") + pieces[i];
  return joined;
}

bool startsWithInteger(const std::string& text) {
  std::size_t i = text.find_first_not_of(" \t\n\r\f\v");
  if (i == std::string::npos) return false;
  if (text[i] == '+' || text[i] == '-') ++i;
  return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

namespace {

/// The text between the first `open` and the first `close`; false when either is missing or
/// they stand the wrong way round.
bool enclosed(const std::string& text, char open, char close, std::string* inner) {
  const std::size_t a = text.find(open);
  const std::size_t b = text.find(close);
  if (a == std::string::npos || b == std::string::npos || b < a) return false;
  *inner = text.substr(a + 1, b - a - 1);
  return true;
}

/// Number of characters in the first `bytes` bytes of UTF-8 text.
int charPosition(const std::string& text, std::size_t bytes) {
  int count = 0;
  for (std::size_t i = 0; i < bytes && i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++count;
  }
  return count;
}

/// Character position of the first occurrence, -1 when there is none.
int findChar(const std::string& text, const std::string& what) {
  const std::size_t p = text.find(what);
  return p == std::string::npos ? -1 : charPosition(text, p);
}

/// The first `count` characters.
std::string leadingChars(const std::string& text, int count) {
  std::size_t i = 0;
  for (int seen = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == count) break;
  }
  return text.substr(0, i);
}

std::string fixed(double value, int decimals) {
  std::string printed;
  appendDoubleFixed(value, decimals, &printed);
  return printed;
}

std::string escaped(const std::string& text, const char* quotes) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (std::string(quotes).find(c) != std::string::npos) out += '\\';
        out += c;
    }
  }
  return out;
}

}  // namespace

int parseBracketIndex(const std::string& text) {
  std::string inner;
  if (!enclosed(text, '[', ']', &inner) || !startsWithInteger(inner)) return -1;
  const int value = parseInt(inner);
  return value < 0 || value > 999 ? -1 : value;
}

void parseParenFloats(const std::string& text, std::vector<float>* values) {
  std::string inner;
  if (!enclosed(text, '(', ')', &inner)) return;
  for (const std::string& piece : splitString(",", inner)) values->push_back(parseFloat(piece));
}

void replaceExtensionWithTex(std::string* text) {
  const std::size_t dot = text->rfind('.');
  if (dot == std::string::npos) return;
  text->replace(dot, std::string::npos, ".tex");
}

std::string shortToString(int value) { return std::to_string(wrapToInt16(value)); }

std::string intToString(int value) { return std::to_string(value); }

std::string floatToFixed(float value, int decimals) { return fixed(value, decimals); }

std::string doubleToFixed(double value, int decimals) { return fixed(value, decimals); }

void appendDoubleFixed(double value, int decimals, std::string* out) {
  char buffer[400];
  const int length = std::snprintf(buffer, sizeof buffer, "%f", value);
  if (length <= 0) return;
  const auto printed = static_cast<std::size_t>(length);
  const char* dot = static_cast<const char*>(std::memchr(buffer, '.', printed));
  // Infinities and NaN print without a ".": keep them whole.
  if (dot == nullptr || decimals < 0) {
    out->append(buffer, printed);
    return;
  }
  out->append(buffer, std::min(printed, static_cast<std::size_t>(dot - buffer) + 1 + static_cast<std::size_t>(decimals)));
}

std::string paddedFrameNumber(double timeValue, int width, int offset) {
  const std::int32_t frame = crtToInt32(timeValue);
  const std::int32_t sum =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(frame) + static_cast<std::uint32_t>(offset));
  std::string out = std::to_string(wrapToInt16(sum));
  // The padding goes in front of a minus sign too: -3 becomes "00-3".
  if (static_cast<int>(out.size()) < width) out.insert(0, static_cast<std::size_t>(width) - out.size(), '0');
  return out;
}

std::string stripNamespace(const std::string& name) {
  const std::size_t colon = name.find(':');
  if (colon == std::string::npos || colon == 0) return name;
  const std::vector<std::string> pieces = splitString(":", name);
  return pieces.back();
}

bool isValidName(const std::string& text) {
  if (text.empty()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Signed bytes: anything from 128 up is negative and fails every range.
    const int c = static_cast<signed char>(text[i]);
    const bool letterRange = c >= 65 && c <= 122;
    if (i == 0 ? !letterRange : !(letterRange || (c >= 48 && c <= 57) || c == '_')) return false;
  }
  return true;
}

std::string nodeBaseName(const std::string& name, const std::string& separator) {
  const int colon = findChar(name, ":");
  const int cut = findChar(name, separator);
  if (cut < 2) return name;
  const std::string head = leadingChars(name, cut);
  if (colon < 1) return head;
  const int headColon = findChar(head, ":");
  if (headColon < 2 || headColon == cut - 1) return name;
  return head.substr(head.find(':') + 1);
}

std::string melStringLiteral(const std::string& text) { return "\"" + escaped(text, "\"") + "\""; }

std::string pythonStringLiteral(const std::string& text, char quote) {
  return std::string(1, quote) + escaped(text, "'\"") + std::string(1, quote);
}

std::string melPrintCommand(const std::string& text, bool newline) {
  return "print " + melStringLiteral(newline ? text + "\n" : text) + ";";
}

std::string pythonPrintCommand(const std::string& text) { return "print " + pythonStringLiteral(text + "\n", '\''); }

bool needsEnvPathExpansion(const std::string& path) {
  if (path.find("${") == std::string::npos) return false;
  const std::size_t brace = path.find('}');
  return brace != std::string::npos && brace > 0;
}

std::string envPathExpansionCommand(const std::string& path) {
  return "envPath2AbsPath(" + pythonStringLiteral(path, '"') + ")";
}

}  // namespace text
}  // namespace throng
