#include "perception/KeywordText.h"

#include <cctype>
#include <cstdlib>

namespace throng {
namespace detail {

void splitString(const std::string& separator, const std::string& text, std::vector<std::string>* pieces) {
  pieces->clear();
  if (text.empty() || text == " ") {
    pieces->push_back(text);
    return;
  }
  std::string rest = text;
  for (;;) {
    const size_t at = rest.find(separator);
    if (at == std::string::npos || at == 0) break;
    pieces->push_back(rest.substr(0, at));
    rest.erase(0, at + separator.size());
  }
  if (!rest.empty() && rest != " ") pieces->push_back(rest);
}

int parseBracketIndex(const std::string& text) {
  const size_t open = text.find('[');
  const size_t close = text.find(']');
  if (open == std::string::npos || close == std::string::npos || close < open) return -1;
  size_t p = open + 1;
  while (p < close && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
  bool negative = false;
  if (p < close && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  if (p >= close || !std::isdigit(static_cast<unsigned char>(text[p]))) return -1;
  long value = 0;
  for (; p < close && std::isdigit(static_cast<unsigned char>(text[p])); ++p) {
    value = value * 10 + (text[p] - '0');
    if (value > 999) return -1;
  }
  if (negative) value = -value;
  return value >= 0 && value <= 999 ? static_cast<int>(value) : -1;
}

void parseParenFloats(const std::string& text, std::vector<float>* numbers) {
  const size_t open = text.find('(');
  const size_t close = text.find(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return;
  std::vector<std::string> pieces;
  splitString(",", text.substr(open + 1, close - open - 1), &pieces);
  for (const std::string& piece : pieces) numbers->push_back(std::strtof(piece.c_str(), nullptr));
}

}  // namespace detail
}  // namespace throng
