#include "perception/SensorSubstitution.h"

#include "core/Text.h"

#include <algorithm>

namespace throng {

std::vector<SubstitutionPart> findSubstitutionParts(const std::string& text) {
  std::vector<SubstitutionPart> parts;
  size_t dollar = text.find("${");
  while (dollar != std::string::npos) {
    const size_t close = text.find('}', dollar + 1);
    if (close == std::string::npos) break;
    SubstitutionPart part;
    part.dollar = dollar;
    part.close = close;
    part.inner = text.substr(dollar + 2, close - dollar - 2);
    parts.push_back(std::move(part));
    dollar = text.find("${", close + 1);
  }
  return parts;
}

std::string substituteParts(const std::string& text, const std::function<float(const std::string&)>& valueOf) {
  const std::vector<SubstitutionPart> parts = findSubstitutionParts(text);
  if (parts.empty()) return text;
  std::string out;
  size_t from = 0;
  for (const SubstitutionPart& part : parts) {
    out.append(text, from, part.dollar - from);
    out += text::floatToFixed(valueOf(part.inner), 3);
    from = part.close + 1;
  }
  out.append(text, from, std::string::npos);
  return out;
}

float substitutedValue(const std::vector<float>& values) {
  if (values.empty()) return 0.0f;
  return std::max(*std::max_element(values.begin(), values.end()), kLowestSubstitutedValue);
}

}  // namespace throng
