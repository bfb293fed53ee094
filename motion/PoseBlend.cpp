#include "motion/PoseBlend.h"

#include "core/Numeric.h"

#include <algorithm>
#include <cmath>

namespace throng {
namespace {

// The host's product: a * b applies a first (row vectors).
PoseQuaternion multiply(const PoseQuaternion& a, const PoseQuaternion& b) {
  PoseQuaternion r;
  r.x = b.w * a.x + a.w * b.x + (b.y * a.z - b.z * a.y);
  r.y = b.w * a.y + a.w * b.y + (b.z * a.x - b.x * a.z);
  r.z = b.w * a.z + a.w * b.z + (b.x * a.y - b.y * a.x);
  r.w = a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z);
  return r;
}

PoseQuaternion axisQuaternion(int axis, double angle) {
  PoseQuaternion q;
  const double s = std::sin(0.5 * angle);
  q.w = std::cos(0.5 * angle);
  (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = s;
  return q;
}

// A frame number narrowed as a 16-bit value is.
int truncatedFrame(float position) {
  const double whole = std::trunc(static_cast<double>(position));
  return static_cast<int>(std::min(whole, 32767.0));
}

struct SlotValues {
  float translate[3];
  float rotate[3];
  float scale[3];
};

// W times the frame's value j of the slot's custom values (0 past the frame's end).
float customValue(const PoseClipFrame& frame, size_t at) {
  return at < frame.customSize ? frame.custom[at] : 0.0f;
}

class BonePoser {
 public:
  BonePoser(const PoseClipFrame& a, const PoseClipFrame* b, float t, const PoseMode& mode)
      : a_(a), b_(b), t_(t), u_(1.0f - t), mode_(mode) {}

  // Poses `bone` from slot k with its custom values at `customAt`.
  void pose(PoseBone& bone, int k, size_t customAt, size_t customCount) const {
    if (mode_.additive && mode_.partial) {
      if (selected(k)) turnTowardsSlot(bone, k, nullptr, mode_.partialFactor);
      return;
    }
    SlotValues v;
    slotValues(k, &v);
    const float w = mode_.weight;
    if (!mode_.additive) {
      for (int i = 0; i < 3; ++i) {
        bone.translate[i] = v.translate[i];
        bone.rotate[i] = v.rotate[i];
      }
      if (mode_.withScale)
        for (int i = 0; i < 3; ++i) bone.scale[i] = v.scale[i];
      writeCustom(bone, customAt, customCount, false);
      return;
    }
    for (int i = 0; i < 3; ++i) bone.translate[i] += v.translate[i];
    if (mode_.withScale)
      for (int i = 0; i < 3; ++i) bone.scale[i] += v.scale[i];
    turnTowardsSlot(bone, k, v.rotate, mode_.useFactor ? mode_.factor : w);
    writeCustom(bone, customAt, customCount, true);
  }

 private:
  bool selected(int k) const {
    const std::vector<unsigned char>* list = mode_.blendList;
    return list != nullptr && static_cast<size_t>(k) < list->size() && (*list)[static_cast<size_t>(k)] != 0;
  }

  // The bone's rotation turned by `f` towards the slot's (its degrees in `slotDegrees` when already
  // worked out; a one-frame slot's quaternion comes from the clip).
  void turnTowardsSlot(PoseBone& bone, int k, const float* slotDegrees, float f) const {
    PoseQuaternion target;
    if (b_ == nullptr) {
      target = slotQuaternion(a_, k);
    } else {
      float degrees[3];
      if (slotDegrees == nullptr) {
        slotRotation(k, degrees);
        slotDegrees = degrees;
      }
      target = quaternionFromDegrees(slotDegrees);
    }
    degreesFromQuaternion(slerpQuaternion(quaternionFromDegrees(bone.rotate), target, f), bone.rotate);
  }

  static PoseQuaternion slotQuaternion(const PoseClipFrame& frame, int k) {
    return frame.rotations != nullptr ? frame.rotations[k]
                                      : quaternionFromDegrees(frame.channels + 6 * k + 3);
  }

  void slotRotation(int k, float out[3]) const {
    const float* ra = a_.channels + 6 * k + 3;
    if (b_ == nullptr) {
      std::copy(ra, ra + 3, out);
      return;
    }
    degreesFromQuaternion(slerpQuaternion(slotQuaternion(a_, k), slotQuaternion(*b_, k), t_), out);
  }

  void slotValues(int k, SlotValues* v) const {
    const float w = mode_.weight;
    const float* ca = a_.channels + 6 * k;
    const float* sa = a_.scales != nullptr ? a_.scales + 3 * k : nullptr;
    if (b_ == nullptr) {
      for (int i = 0; i < 3; ++i) {
        v->translate[i] = w * ca[i];
        v->scale[i] = sa != nullptr ? w * sa[i] : w;
      }
    } else {
      const float* cb = b_->channels + 6 * k;
      const float* sb = b_->scales != nullptr ? b_->scales + 3 * k : nullptr;
      for (int i = 0; i < 3; ++i) {
        v->translate[i] = w * (u_ * ca[i] + t_ * cb[i]);
        v->scale[i] = w * (u_ * (sa != nullptr ? sa[i] : 1.0f) + t_ * (sb != nullptr ? sb[i] : 1.0f));
      }
    }
    slotRotation(k, v->rotate);
  }

  // The bone's custom value j takes W x the slot's value j (j below the slot's count), else 0.
  void writeCustom(PoseBone& bone, size_t at, size_t count, bool add) const {
    if (bone.custom == nullptr) return;
    std::vector<float>& values = *bone.custom;
    const float w = mode_.weight;
    for (size_t j = 0; j < values.size(); ++j) {
      float value = 0.0f;
      if (j < count) {
        value = b_ == nullptr ? w * customValue(a_, at + j)
                              : w * (u_ * customValue(a_, at + j) + t_ * customValue(*b_, at + j));
      }
      values[j] = add ? values[j] + value : value;
    }
  }

  const PoseClipFrame& a_;
  const PoseClipFrame* b_;
  float t_;
  float u_;
  const PoseMode& mode_;
};

}  // namespace

PoseFrameChoice choosePoseFrames(float position, int frameCount) {
  PoseFrameChoice choice;
  if (frameCount < 1 || !std::isfinite(position)) return choice;
  if (position < 0.0f) {
    position = std::fmod(position, static_cast<float>(frameCount));
    if (position < 0.0f) position += static_cast<float>(frameCount);
    if (position >= static_cast<float>(frameCount)) position = 0.0f;
  }
  const int g = truncatedFrame(position);
  const int h = g + 1;
  choice.fraction = position - static_cast<float>(g);
  choice.first = g >= frameCount ? 0 : g;
  choice.second = h >= frameCount ? 0 : h;
  choice.twoFrames = !(static_cast<double>(choice.fraction) < 0.005);
  return choice;
}

PoseQuaternion quaternionFromDegrees(const float degrees[3]) {
  PoseQuaternion q;
  for (int axis = 0; axis < 3; ++axis)
    q = multiply(q, axisQuaternion(axis, static_cast<double>(degrees[axis]) * kDegreesToRadians));
  return q;
}

void degreesFromQuaternion(const PoseQuaternion& q, float degrees[3]) {
  // The rotation matrix (row vectors) of the quaternion, then its xyz angles.
  const double n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  double m00 = 1.0, m01 = 0.0, m02 = 0.0, m10 = 0.0, m11 = 1.0, m12 = 0.0, m20 = 0.0, m21 = 0.0, m22 = 1.0;
  if (n != 0.0) {
    const double s = 2.0 / n;
    const double xx = q.x * q.x * s, yy = q.y * q.y * s, zz = q.z * q.z * s;
    const double xy = q.x * q.y * s, xz = q.x * q.z * s, yz = q.y * q.z * s;
    const double wx = q.w * q.x * s, wy = q.w * q.y * s, wz = q.w * q.z * s;
    m00 = 1.0 - (yy + zz);
    m01 = xy + wz;
    m02 = xz - wy;
    m10 = xy - wz;
    m11 = 1.0 - (xx + zz);
    m12 = yz + wx;
    m20 = xz + wy;
    m21 = yz - wx;
    m22 = 1.0 - (xx + yy);
  }
  const double cosMiddle = std::sqrt(m00 * m00 + m01 * m01);
  const double middle = std::atan2(-m02, cosMiddle);
  // The first angle's sine and cosine straight from the matrix: (m12, m22) has length cosMiddle.
  double first = 0.0, s1 = 0.0, c1 = 1.0;
  if (cosMiddle > 1.0e-12) {
    first = std::atan2(m12, m22);
    const double r = std::sqrt(m12 * m12 + m22 * m22);
    s1 = m12 / r;
    c1 = m22 / r;
  }
  const double last = std::atan2(s1 * m20 - c1 * m10, c1 * m11 - s1 * m21);
  degrees[0] = static_cast<float>((first + 0.0) * kRadiansToDegrees);
  degrees[1] = static_cast<float>((middle + 0.0) * kRadiansToDegrees);
  degrees[2] = static_cast<float>((last + 0.0) * kRadiansToDegrees);
}

PoseQuaternion slerpQuaternion(const PoseQuaternion& p, const PoseQuaternion& q, double t) {
  double cosTheta = p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w;
  PoseQuaternion target = q;
  if (cosTheta < 0.0) {
    cosTheta = -cosTheta;
    target = PoseQuaternion{-q.x, -q.y, -q.z, -q.w};
  }
  cosTheta = std::min(cosTheta, 1.0);
  const double theta = std::acos(cosTheta);
  const double sinTheta = std::sin(theta);
  PoseQuaternion r;
  if (sinTheta < 1.0e-9) {
    const double a = 1.0 - t;
    r = PoseQuaternion{a * p.x + t * target.x, a * p.y + t * target.y, a * p.z + t * target.z,
                       a * p.w + t * target.w};
    const double length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
    if (length == 0.0) return PoseQuaternion();
    return PoseQuaternion{r.x / length, r.y / length, r.z / length, r.w / length};
  }
  const double a = std::sin(theta - t * theta) / sinTheta;
  const double b = std::sin(t * theta) / sinTheta;
  return PoseQuaternion{a * p.x + b * target.x, a * p.y + b * target.y, a * p.z + b * target.z,
                        a * p.w + b * target.w};
}

void slerpDegrees(const float from[3], const float to[3], float t, float out[3]) {
  degreesFromQuaternion(slerpQuaternion(quaternionFromDegrees(from), quaternionFromDegrees(to), t), out);
}

void poseBones(PoseBone* bones, size_t count, const PoseClipSlots& slots, const PoseClipFrame& a,
               const PoseClipFrame* b, float t, const PoseMode& mode) {
  if (count == 0 || slots.slotCount < 1 || a.channels == nullptr) return;
  const BonePoser poser(a, b, t, mode);
  auto customCount = [&slots](int k) -> size_t {
    return slots.customCounts != nullptr ? static_cast<size_t>(std::max<short>(slots.customCounts[k], 0)) : 0;
  };
  size_t customAt = 0;
  // The root takes slot 0 whatever its name or skip flag.
  poser.pose(bones[0], 0, customAt, customCount(0));
  customAt += customCount(0);
  int k = 1;
  for (size_t i = 1; i < count && k < slots.slotCount; ++i) {
    PoseBone& bone = bones[i];
    if (slots.matchName && slots.slotNames != nullptr && bone.name != nullptr &&
        *bone.name != slots.slotNames[k])
      continue;  // the next bone is tried against the same slot
    const size_t c = customCount(k);
    if (bone.skip == nullptr || *bone.skip == 0) poser.pose(bone, k, customAt, c);
    customAt += c;
    ++k;
  }
}

}  // namespace throng
