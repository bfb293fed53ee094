#include "core/ClothInfluences.h"

#include <algorithm>

namespace throng {

size_t keepBoneInfluences(int boneCount, std::vector<int32_t>* boneIds, std::vector<float>* weights) {
  const size_t given = std::max(boneIds->size(), weights->size());
  const size_t paired = std::min(boneIds->size(), weights->size());
  size_t kept = 0;
  for (size_t k = 0; k < paired; ++k) {
    const int32_t bone = (*boneIds)[k];
    if (bone < 0 || bone >= boneCount) continue;
    (*boneIds)[kept] = bone;
    (*weights)[kept] = (*weights)[k];
    ++kept;
  }
  boneIds->resize(kept);
  weights->resize(kept);
  const size_t dropped = given - kept;
  if (dropped == 0) return 0;
  double sum = 0.0;
  for (float w : *weights) sum += w;
  if (sum != 0.0) {
    for (float& w : *weights) w = static_cast<float>(w / sum);
  }
  return dropped;
}

}  // namespace throng
