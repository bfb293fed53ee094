#include "render/PoseStrings.h"

#include <cstdio>
#include <cstring>

namespace throng {

void appendCutFixed(double value, int decimals, std::string* out) {
  char buffer[400];
  const int length = std::snprintf(buffer, sizeof buffer, "%f", value);
  if (length <= 0) return;
  const char* dot = static_cast<const char*>(std::memchr(buffer, '.', static_cast<std::size_t>(length)));
  // Infinities and NaN print without a ".": kept whole.
  if (dot == nullptr || decimals < 0 || decimals > 6) {
    out->append(buffer, static_cast<std::size_t>(length));
    return;
  }
  out->append(buffer, static_cast<std::size_t>(dot - buffer) + 1 + static_cast<std::size_t>(decimals));
}

std::vector<std::string> formatPoseStrings(const double* values, std::size_t count) {
  std::vector<std::string> texts;
  texts.reserve(count / 12);
  for (std::size_t bone = 0; bone + 12 <= count; bone += 12) {
    std::string text;
    text.reserve(12 * 10);
    for (std::size_t i = 0; i < 12; ++i) {
      appendCutFixed(values[bone + i], 5, &text);
      text += ' ';
    }
    texts.push_back(std::move(text));
  }
  return texts;
}

std::vector<std::string> formatPoseStrings(const std::vector<double>& values) {
  return formatPoseStrings(values.data(), values.size());
}

void appendGeometryPose(const std::vector<std::string>& boneTexts, const std::vector<bool>& used,
                        std::size_t boneCount, std::string* poseText) {
  for (std::size_t b = 0; b < boneCount; ++b) {
    if (b < used.size() && used[b] && b < boneTexts.size()) {
      *poseText += boneTexts[b];
    } else {
      *poseText += "* ";
    }
  }
}

}  // namespace throng
