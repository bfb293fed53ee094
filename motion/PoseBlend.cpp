#include "motion/PoseBlend.h"

#include "core/Numeric.h"
#include "motion/RotationLanes.h"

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

// W times the frame's value j of the slot's custom values (0 past the frame's end).
float customValue(const PoseClipFrame& frame, size_t at) {
  return at < frame.customSize ? frame.custom[at] : 0.0f;
}

// The rotations a pose turns, gathered bone by bone during the walk and worked out together in
// lanes afterwards. One set per thread, reused from pose to pose (it only grows).
struct TurnedBones {
  std::vector<float*> rotate;  ///< the bones' rotations, in lane order
  std::vector<int> slots;
  size_t count = 0;
  DegreeLanes rotations;  ///< the bones' rotations while they turn
  DegreeLanes slotDegrees;
  QuaternionLanes first, second;  ///< the slots' rotations in the two frames

  // Room for `bones` bones, none noted yet.
  void start(size_t bones) {
    if (rotate.size() < bones) {
      rotate.resize(bones);
      slots.resize(bones);
    }
    count = 0;
  }
  void add(float* boneRotation, int slot) {
    rotate[count] = boneRotation;
    slots[count] = slot;
    ++count;
  }
};

TurnedBones& turnedBones() {
  thread_local TurnedBones turned;
  return turned;
}

class BonePoser {
 public:
  BonePoser(const PoseClipFrame& a, const PoseClipFrame* b, float t, const PoseMode& mode,
            TurnedBones* turned)
      : a_(a), b_(b), t_(t), u_(1.0f - t), w_(mode.weight), mode_(mode), turned_(turned) {}

  // Poses `bone` from slot k with its custom values at `customAt`; a rotation that needs the
  // quaternion arithmetic is only noted, for turnBones.
  __attribute__((always_inline)) void pose(PoseBone& bone, int k, size_t customAt, size_t customCount) const {
    if (mode_.additive && mode_.partial) {
      if (selected(k)) turned_->add(bone.rotate, k);
      return;
    }
    const float* ca = a_.channels + 6 * k;
    float translate[3];
    if (b_ == nullptr) {
      for (int i = 0; i < 3; ++i) translate[i] = w_ * ca[i];
    } else {
      const float* cb = b_->channels + 6 * k;
      for (int i = 0; i < 3; ++i) translate[i] = w_ * (u_ * ca[i] + t_ * cb[i]);
    }
    if (!mode_.additive) {
      for (int i = 0; i < 3; ++i) bone.translate[i] = translate[i];
      if (b_ == nullptr)
        std::copy(ca + 3, ca + 6, bone.rotate);
      else
        turned_->add(bone.rotate, k);
    } else {
      for (int i = 0; i < 3; ++i) bone.translate[i] += translate[i];
      turned_->add(bone.rotate, k);
    }
    if (mode_.withScale) {
      float scale[3];
      slotScale(k, scale);
      for (int i = 0; i < 3; ++i) bone.scale[i] = mode_.additive ? bone.scale[i] + scale[i] : scale[i];
    }
    if (bone.custom != nullptr && !bone.custom->empty())
      writeCustom(bone, customAt, customCount, mode_.additive);
  }

  // The noted rotations. Set mode: the slot's rotation between the two frames. Additive and
  // partial modes: the bone's rotation turned by the factor towards the slot's (one frame: the
  // clip's quaternion; two frames: the degrees of the slerp between them, as a quaternion again).
  void turnBones() const {
    TurnedBones& lanes = *turned_;
    const size_t n = lanes.count;
    if (n == 0) return;
    lanes.rotations.reserveLanes(n);
    lanes.slotDegrees.reserveLanes(n);
    lanes.first.reserveLanes(n);
    lanes.second.reserveLanes(n);
    slotQuaternions(a_, &lanes.first);
    if (b_ != nullptr) {
      slotQuaternions(*b_, &lanes.second);
      DegreeLanes& between = mode_.additive ? lanes.slotDegrees : lanes.rotations;
      slerpToDegrees(lanes.first, lanes.second, t_, n, &between);
    }
    if (mode_.additive) {
      for (size_t i = 0; i < n; ++i) lanes.rotations.set(i, lanes.rotate[i]);
      const float f = mode_.partial ? mode_.partialFactor : mode_.useFactor ? mode_.factor : mode_.weight;
      if (b_ != nullptr)
        turnDegreesTowards(&lanes.rotations, lanes.slotDegrees, f, n);
      else
        turnDegreesTowards(&lanes.rotations, lanes.first, f, n);
    }
    for (size_t i = 0; i < n; ++i) lanes.rotations.get(i, lanes.rotate[i]);
  }

 private:
  bool selected(int k) const {
    const std::vector<unsigned char>* list = mode_.blendList;
    return list != nullptr && static_cast<size_t>(k) < list->size() && (*list)[static_cast<size_t>(k)] != 0;
  }

  // The noted slots' rotations in `frame` as quaternions: the clip's own when it keeps them.
  void slotQuaternions(const PoseClipFrame& frame, QuaternionLanes* out) const {
    const TurnedBones& lanes = *turned_;
    const size_t n = lanes.count;
    if (frame.rotations != nullptr) {
      for (size_t i = 0; i < n; ++i) out->set(i, frame.rotations[lanes.slots[i]]);
      return;
    }
    for (size_t i = 0; i < n; ++i) turned_->slotDegrees.set(i, frame.channels + 6 * lanes.slots[i] + 3);
    quaternionsFromDegrees(turned_->slotDegrees, n, out);
  }

  // W times the slot's scale (1 where the frame keeps none).
  void slotScale(int k, float scale[3]) const {
    const float* sa = a_.scales != nullptr ? a_.scales + 3 * k : nullptr;
    if (b_ == nullptr) {
      for (int i = 0; i < 3; ++i) scale[i] = sa != nullptr ? w_ * sa[i] : w_;
      return;
    }
    const float* sb = b_->scales != nullptr ? b_->scales + 3 * k : nullptr;
    for (int i = 0; i < 3; ++i)
      scale[i] = w_ * (u_ * (sa != nullptr ? sa[i] : 1.0f) + t_ * (sb != nullptr ? sb[i] : 1.0f));
  }

  // The bone's custom value j takes W x the slot's value j (j below the slot's count), else 0.
  void writeCustom(PoseBone& bone, size_t at, size_t count, bool add) const {
    if (bone.custom == nullptr) return;
    std::vector<float>& values = *bone.custom;
    for (size_t j = 0; j < values.size(); ++j) {
      float value = 0.0f;
      if (j < count) {
        value = b_ == nullptr ? w_ * customValue(a_, at + j)
                              : w_ * (u_ * customValue(a_, at + j) + t_ * customValue(*b_, at + j));
      }
      values[j] = add ? values[j] + value : value;
    }
  }

  const PoseClipFrame& a_;
  const PoseClipFrame* b_;
  float t_;
  float u_;
  float w_;
  const PoseMode& mode_;
  TurnedBones* turned_;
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
  TurnedBones& turned = turnedBones();
  turned.start(count);
  const BonePoser poser(a, b, t, mode, &turned);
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
  poser.turnBones();
}

}  // namespace throng
