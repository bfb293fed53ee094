/*
 * Splits a shader holder's `shaderInfo` text into the shader's name and its parameters, first by
 * "||", then by "," and last by blanks.
 */
#include "render/ShaderInfo.h"

#include "core/Text.h"

namespace throng {

std::vector<std::string> splitKeepingEmpty(const std::string& text, const std::string& separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t p = text.find(separator); p != std::string::npos; p = text.find(separator, start)) {
    pieces.push_back(text.substr(start, p - start));
    start = p + separator.size();
  }
  // Runs for empty text too, so the result holds at least one piece and `fields[0]` below exists.
  pieces.push_back(text.substr(start));
  return pieces;
}

ShaderDescription parseShaderInfo(const std::string& text) {
  ShaderDescription d;
  const std::vector<std::string> fields = splitKeepingEmpty(text, "||");
  d.shader = fields[0];
  if (fields.size() < 3 || !text::startsWithInteger(fields[2])) return d;
  const int announced = text::parseInt(fields[2]);
  // The second test stops at the fields present: with 3 announced and 5 fields, only fields[3] and
  // fields[4] are read.
  for (int i = 0; i < announced && 3 + static_cast<std::size_t>(i) < fields.size(); ++i) {
    const std::vector<std::string> items = splitKeepingEmpty(fields[3 + static_cast<std::size_t>(i)], ",");
    if (items.size() < 7) continue;
    ShaderParameter p;
    p.name = items[0];
    p.type = items[3];
    for (const std::string& part : splitKeepingEmpty(items[6], " "))
      if (!part.empty()) p.defaults.push_back(part);
    d.parameters.push_back(std::move(p));
  }
  return d;
}

}  // namespace throng
