/*
 * Turns bone poses into text, twelve numbers per bone with a space after each, and joins the bone
 * texts into one pose line. Unused bones become "* ", so each bone keeps its place.
 */
#include "render/PoseStrings.h"

#include "core/Text.h"

namespace throng {

void appendBonePose(const double values[12], std::string* poseText) {
  for (int i = 0; i < 12; ++i) {
    text::appendDoubleFixed(values[i], 5, poseText);
    *poseText += ' ';
  }
}

std::vector<std::string> formatPoseStrings(const double* values, std::size_t count) {
  std::vector<std::string> texts;
  texts.reserve(count / 12);
  // Only whole bones are formatted: 30 values give two texts and the last six are left out.
  for (std::size_t bone = 0; bone + 12 <= count; bone += 12) {
    std::string text;
    text.reserve(12 * 10);
    appendBonePose(values + bone, &text);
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
    // Bones beyond the end of either vector count as unused.
    if (b < used.size() && used[b] && b < boneTexts.size()) {
      *poseText += boneTexts[b];
    } else {
      *poseText += "* ";
    }
  }
}

}  // namespace throng
