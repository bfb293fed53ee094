#include "motion/ActionClip.h"

#include <algorithm>

namespace throng {
namespace {

// `count` values of `source` from the start, `fill` where it has fewer.
std::vector<float> takeValues(const std::vector<float>& source, size_t count, float fill) {
  std::vector<float> values(count, fill);
  std::copy_n(source.begin(), std::min(count, source.size()), values.begin());
  return values;
}

// Per frame `width` values of the request's frame (fill where the request lacks them).
std::vector<std::vector<float>> takeFrames(const std::vector<std::vector<float>>& source, size_t frames,
                                           size_t width, float fill) {
  static const std::vector<float> kNone;
  std::vector<std::vector<float>> out;
  out.reserve(frames);
  for (size_t f = 0; f < frames; ++f)
    out.push_back(takeValues(f < source.size() ? source[f] : kNone, width, fill));
  return out;
}

// The `width` values of `bone` in frame `frame`; null outside the frames, the bones or the frame's
// array.
const float* boneValues(const std::vector<std::vector<float>>& frames, int frame, int bone, size_t width,
                        int bones) {
  if (frame < 0 || frame >= static_cast<int>(frames.size()) || bone < 0 || bone >= bones) return nullptr;
  const std::vector<float>& values = frames[static_cast<size_t>(frame)];
  const size_t start = static_cast<size_t>(bone) * width;
  return start + width <= values.size() ? values.data() + start : nullptr;
}

const std::vector<float>& emptyValues() {
  static const std::vector<float> kEmpty;
  return kEmpty;
}

}  // namespace

const float* ActionClipCache::rootAt(int frame) const {
  if (frame < 0 || frame >= frameCount || rootMotion.size() < static_cast<size_t>(frame + 1) * 6)
    return nullptr;
  return rootMotion.data() + static_cast<size_t>(frame) * 6;
}

const float* ActionClipCache::channelsAt(int frame, int bone) const {
  return boneValues(boneChannels, frame, bone, 6, boneCount());
}

const float* ActionClipCache::scaleAt(int frame, int bone) const {
  return boneValues(boneScales, frame, bone, 3, boneCount());
}

const std::vector<float>& ActionClipCache::customValuesAt(int frame) const {
  if (frame < 0 || frame >= static_cast<int>(customValues.size())) return emptyValues();
  return customValues[static_cast<size_t>(frame)];
}

const PoseQuaternion* ActionClipCache::rotationsAt(int frame) const {
  if (frame < 0 || frame >= static_cast<int>(boneChannels.size())) return nullptr;
  if (rotations.size() != boneChannels.size()) rotations.assign(boneChannels.size(), {});
  std::vector<PoseQuaternion>& frameRotations = rotations[static_cast<size_t>(frame)];
  const std::vector<float>& channels = boneChannels[static_cast<size_t>(frame)];
  if (frameRotations.empty() && channels.size() >= 6) {
    const size_t bones = channels.size() / 6;
    frameRotations.reserve(bones);
    for (size_t k = 0; k < bones; ++k)
      frameRotations.push_back(quaternionFromDegrees(channels.data() + 6 * k + 3));
  }
  return frameRotations.empty() ? nullptr : frameRotations.data();
}

void ActionClipCache::clear() {
  *this = ActionClipCache();
}

int ActionClipData::sharedBoneCount() const {
  if (!clip) return 0;
  return std::max(0, std::min(lastBoneIndex + 1, clip->boneCount()));
}

void buildActionClip(const ActionClipData& request, ActionClipCache* clip) {
  clip->cached = true;
  clip->frameCount = std::max<short>(request.frameCount, 0);
  clip->lastBoneIndex = std::max<short>(request.lastBoneIndex, -1);
  const size_t frames = static_cast<size_t>(clip->frameCount);
  const size_t bones = static_cast<size_t>(clip->lastBoneIndex + 1);

  clip->rootMotion = takeValues(request.rootMotion, frames * 6, 0.0f);
  clip->boneChannels = takeFrames(request.boneChannels, frames, bones * 6, 0.0f);
  clip->boneScales = takeFrames(request.boneScales, frames, bones * 3, 1.0f);

  clip->customDataCounts.assign(bones, 0);
  short padTo = 0;  // the counts' sum, in the 16-bit arithmetic that stored clips were made with
  for (size_t k = 0; k < bones && k < request.customDataCounts.size(); ++k) {
    clip->customDataCounts[k] = request.customDataCounts[k];
    padTo = static_cast<short>(padTo + request.customDataCounts[k]);
  }
  clip->customValues.clear();
  clip->customValues.reserve(frames);
  for (size_t f = 0; f < frames; ++f) {
    const std::vector<float>& given =
        f < request.customValues.size() ? request.customValues[f] : emptyValues();
    const short wanted = f < request.customFrameCounts.size() ? request.customFrameCounts[f] : 0;
    const size_t taken = std::min(given.size(), static_cast<size_t>(std::max<short>(wanted, 0)));
    std::vector<float> values(given.begin(), given.begin() + static_cast<std::ptrdiff_t>(taken));
    if (values.size() < static_cast<size_t>(std::max<short>(padTo, 0)))
      values.resize(static_cast<size_t>(padTo), 0.0f);
    clip->customValues.push_back(std::move(values));
  }

  clip->boneNames.assign(bones, std::string());
  for (size_t k = 0; k < bones && k < request.boneNames.size(); ++k)
    clip->boneNames[k] = request.boneNames[k];
  clip->matchByName = request.matchByName;
}

void answerWithClip(const ActionClipCache& clip, ActionClipData* answer) {
  answer->frameCount = clip.frameCount;
  answer->matchByName = clip.matchByName;
  answer->clip = &clip;
}

}  // namespace throng
