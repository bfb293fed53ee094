#include "motion/InverseKinematics.h"

#include "core/Numeric.h"

#include <maya/MEulerRotation.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMatrixData.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MQuaternion.h>
#include <maya/MTransformationMatrix.h>

#include <algorithm>
#include <cmath>

namespace throng {
namespace {

// Below this length a direction has no usable frame.
constexpr double kMinIkDirectionLength = 1.0e-9;

// Every existing element of an array plug, by logical index: a vector sized up to the last
// existing index, each existing element read by `read`, the others default-constructed.
template <typename T, typename Read>
std::vector<T> readExisting(const MPlug& array, Read read) {
  MIntArray present;
  array.getExistingArrayAttributeIndices(present);
  int last = -1;
  for (unsigned i = 0; i < present.length(); ++i) last = std::max(last, present[i]);
  std::vector<T> values(static_cast<size_t>(last + 1));
  for (unsigned i = 0; i < present.length(); ++i) {
    if (present[i] >= 0)
      values[static_cast<size_t>(present[i])] =
          read(array.elementByLogicalIndex(static_cast<unsigned>(present[i])));
  }
  return values;
}

std::vector<float> readFloats(const MPlug& array) {
  return readExisting<float>(array, [](const MPlug& element) { return element.asFloat(); });
}

std::vector<MMatrix> readMatrices(const MPlug& array) {
  return readExisting<MMatrix>(array, [](const MPlug& element) {
    MStatus status;
    MFnMatrixData fn(element.asMObject(), &status);
    return status ? fn.matrix() : MMatrix();
  });
}

// Per element of a compound array, its child 0 read by `read`.
template <typename T, typename Read>
std::vector<T> readCompoundElements(const MPlug& compoundArray, Read read) {
  return readExisting<T>(compoundArray, [&read](const MPlug& element) { return read(element.child(0)); });
}

float distanceSquared(const MVector& a, const MVector& b) {
  const MVector d = a - b;
  return static_cast<float>(d * d);
}

MVector chainEnd(const ChainEntry* entries, int count, const MMatrix& base) {
  MTransformationMatrix composed;
  accumulateChainTransform(entries, count, false, base, &composed);
  return composed.getTranslation(MSpace::kTransform);
}

MVector translationOf(const MMatrix& m) {
  return MVector(m(3, 0), m(3, 1), m(3, 2));
}

// The value of the joint's bend: rx about x, ry about y, rz otherwise.
float* bendValue(const ChainEntry& entry, int axis) {
  const int a = std::abs(axis);
  return a == 1 ? entry[3] : a == 2 ? entry[4] : entry[5];
}

struct Interval {
  float lo;
  float hi;
};

// The bisection interval of one joint about `axis` (its bend axis code) at bend `value`. The first
// step opens it from the value towards the side that shortens (tooFar) or lengthens the chain; a
// positive axis means a positive turn unfolds the limb. Later steps close it at the value.
Interval narrowInterval(int axis, float value, bool tooFar, bool firstStep, Interval current) {
  const bool unfoldsPositive = axis > 0;
  if (firstStep) {
    if (unfoldsPositive && value > 0) return tooFar ? Interval{0, value} : Interval{value, 180};
    if (axis < 0 && value < 0) return tooFar ? Interval{value, 0} : Interval{-180, value};
    if (unfoldsPositive && value < 0) return tooFar ? Interval{-180, value} : Interval{value, 0};
    return tooFar ? Interval{value, 180} : Interval{0, value};
  }
  const bool raiseLow = (unfoldsPositive && value != 0) != tooFar;
  if (raiseLow)
    current.lo = value;
  else
    current.hi = value;
  return current;
}

}  // namespace

bool readActionIkData(const MObject& action, ActionIkData* out, int onlyFrame) {
  *out = ActionIkData();
  MFnDependencyNode fn(action);
  MStatus status;
  const MPlug names = fn.findPlug("ikName", false, &status);
  if (!status || names.isNull()) return false;
  const MPlug ids = fn.findPlug("ikidl", false);
  const MPlug levels = fn.findPlug("ikLevel", false);
  const auto locks = readCompoundElements<std::vector<float>>(fn.findPlug("ikLockRoot", false), readFloats);
  const auto zones = readCompoundElements<std::vector<float>>(fn.findPlug("ikLZoneRoot", false), readFloats);
  for (unsigned i = 0; i < static_cast<unsigned>(kMaxIkChains); ++i) {
    IkChainData chain;
    chain.name = names.elementByLogicalIndex(i).asString().asChar();
    if (chain.name.empty()) break;
    chain.endBoneId = ids.elementByLogicalIndex(i).asShort();
    chain.level = levels.elementByLogicalIndex(i).asShort();
    if (i < locks.size()) chain.lockWeights = locks[i];
    if (i < zones.size()) chain.lockZones = zones[i];
    out->chains.push_back(std::move(chain));
  }
  const MPlug goals = fn.findPlug("ikDataRoot", false);
  const MPlug matrices = fn.findPlug("ikSMRoot", false);
  if (onlyFrame >= 0) {
    const size_t f = static_cast<size_t>(onlyFrame);
    out->goals.resize(f + 1);
    out->goals[f] = readFloats(goals.elementByLogicalIndex(static_cast<unsigned>(f)).child(0));
    out->baseMatrices.resize(f + 1);
    out->baseMatrices[f] = readMatrices(matrices.elementByLogicalIndex(static_cast<unsigned>(f)).child(0));
  } else {
    out->goals = readCompoundElements<std::vector<float>>(goals, readFloats);
    out->baseMatrices = readCompoundElements<std::vector<MMatrix>>(matrices, readMatrices);
  }
  for (float id : readFloats(fn.findPlug("parentIdList", false)))
    out->parentIds.push_back(static_cast<int>(id));
  out->boneNames = readExisting<std::string>(fn.findPlug("boneNameList", false), [](const MPlug& element) {
    return std::string(element.asString().asChar());
  });
  return true;
}

void lockIKGoal(AgentSkeleton* skeleton, const AgentMotionContext& agent, int frame, const BoneNode& endBone,
                const std::vector<float>& zones, const std::vector<float>& weights, MVector* goal,
                MVector* goalRotation) {
  bool active = false;
  for (size_t z = 0; z < static_cast<size_t>(kMaxLockZones) && 2 * z + 1 < zones.size(); ++z) {
    const float first = zones[2 * z];
    const float last = zones[2 * z + 1];
    if (first < 0.1f && last < 0.1f) break;
    if (first <= agent.currentFrame && agent.currentFrame <= last) {
      active = true;
      break;
    }
  }
  if (!active) {
    cachedBoneWorldMatrix(skeleton, agent, endBone, false, nullptr);
    return;
  }
  MMatrix held;
  cachedBoneWorldMatrix(skeleton, agent, endBone, true, &held);
  MTransformationMatrix local(held * agent.worldMatrix.inverse());
  const double unit[3] = {1.0, 1.0, 1.0};
  local.setScale(unit, MSpace::kPreTransform);
  MVector p = local.getTranslation(MSpace::kTransform);
  if (agent.agentScale != 0.0f) p = p / agent.agentScale;
  const double w =
      frame >= 0 && static_cast<size_t>(frame) < weights.size() ? weights[static_cast<size_t>(frame)] : 0.0;
  *goal = *goal * (1.0 - w) + p * w;
  const MQuaternion from = MEulerRotation(goalRotation->x, goalRotation->y, goalRotation->z).asQuaternion();
  const MEulerRotation blended = slerp(from, local.rotation(), w).asEulerRotation();
  *goalRotation = MVector(blended.x, blended.y, blended.z);
}

int bendIKChain(const ChainEntry* entries, BoneNode* const* bones, int count, const MMatrix& base,
                const MVector& goal, MVector* end) {
  const MVector origin = translationOf(base);
  const float tolerance = 0.005f * static_cast<float>((origin - goal).length());
  *end = chainEnd(entries, count, base);
  float h = distanceSquared(origin, *end);
  const float g = distanceSquared(origin, goal);
  if (std::fabs(h - g) < tolerance) return 0;
  const int joints = std::max(count - 1, 0);
  std::vector<Interval> intervals(static_cast<size_t>(joints), Interval{0, 0});
  int steps = 0;
  int shortRun = 0;
  while (true) {
    const bool tooFar = h > g;
    for (int l = 0; l < joints; ++l) {
      const int axis = bones[l]->bendAxis;
      float* value = bendValue(entries[l], axis);
      Interval& interval = intervals[static_cast<size_t>(l)];
      interval = narrowInterval(axis, *value, tooFar, steps == 0, interval);
      *value = (interval.lo + interval.hi) * 0.5f;
    }
    shortRun = tooFar ? 0 : shortRun + 1;
    ++steps;
    // The end point follows every adjustment, so the swing always starts from the final bend.
    *end = chainEnd(entries, count, base);
    h = distanceSquared(origin, *end);
    if (steps >= kMaxBendSteps || shortRun >= kMaxShortSteps || std::fabs(h - g) < tolerance) return steps;
  }
}

bool ikDirectionFrame(const MVector& d, const MVector& up, MMatrix* frame) {
  if (d.length() < kMinIkDirectionLength) return false;
  const MVector dn = d.normal();
  MVector u = (dn ^ up) ^ dn;
  if (u.length() < kMinIkDirectionLength) return false;
  if (u * up < 0.0) u = -u;
  u = u.normal();
  const MVector w = (u ^ dn).normal();
  *frame = matrixFromRows(dn, w, u);
  return true;
}

bool ikSwingTurn(const MVector& origin, const MVector& end, const MVector& goal, const MVector& up,
                 const MMatrix& toLocal, MMatrix* turn) {
  MMatrix from, to;
  if (!ikDirectionFrame(origin - end, up, &from) || !ikDirectionFrame(origin - goal, up, &to)) return false;
  *turn = from.transpose() * to * toLocal;
  return true;
}

void solveAgentIK(AgentSkeleton* skeleton, const AgentMotionContext& agent, const ActionIkData& ik,
                  std::vector<float>* frameValues, int frame) {
  std::vector<float>& values = *frameValues;
  const size_t clipBones = values.size() / 6;
  for (size_t i = 0; i < ik.chains.size() && i < static_cast<size_t>(kMaxIkChains); ++i) {
    const IkChainData& chain = ik.chains[i];
    if (chain.name.empty()) return;
    linkBoneParents(skeleton);
    int k = chain.endBoneId;
    BoneNode* endBone = skeleton->findBone(chain.name);
    const int n = chain.level;
    if (k == 0 || endBone == nullptr || n <= 0) continue;

    // The chain from the end bone upward, checked against the clip's own bone lists.
    std::vector<BoneNode*> bones(static_cast<size_t>(n));
    std::vector<ChainEntry> entries(static_cast<size_t>(n));
    BoneNode* bone = endBone;
    bool valid = true;
    for (int j = 0; j < n && valid; ++j) {
      if (k < 0 || static_cast<size_t>(k) >= clipBones || static_cast<size_t>(k) >= ik.parentIds.size()) {
        valid = false;
        break;
      }
      float* v = &values[6 * static_cast<size_t>(k)];
      bones[static_cast<size_t>(n - 1 - j)] = bone;
      entries[static_cast<size_t>(n - 1 - j)] = ChainEntry{v, v + 1, v + 2, v + 3, v + 4, v + 5};
      bone = bone->parent;
      k = ik.parentIds[static_cast<size_t>(k)];
      valid = bone != nullptr && k >= 0 && static_cast<size_t>(k) < ik.boneNames.size() &&
              static_cast<size_t>(k) < clipBones && bone->name == ik.boneNames[static_cast<size_t>(k)];
    }
    if (!valid) continue;
    float* swing = &values[6 * static_cast<size_t>(k) + 3];

    if (frame < 0) return;
    const size_t f = static_cast<size_t>(frame);
    if (f >= ik.goals.size() || ik.goals[f].size() < 6 * i + 6 || f >= ik.baseMatrices.size() ||
        ik.baseMatrices[f].size() < 2 * i + 2)
      continue;
    const std::vector<float>& goalValues = ik.goals[f];
    MVector goal(goalValues[6 * i], goalValues[6 * i + 1], goalValues[6 * i + 2]);
    MVector goalRotation(goalValues[6 * i + 3], goalValues[6 * i + 4], goalValues[6 * i + 5]);
    const auto named =
        std::find(skeleton->namedVectorNames.begin(), skeleton->namedVectorNames.end(), chain.name);
    if (named != skeleton->namedVectorNames.end()) {
      const size_t at = static_cast<size_t>(named - skeleton->namedVectorNames.begin());
      if (at < skeleton->namedVectorSet.size()) goal += skeleton->namedVectorSet[at];
      if (at < skeleton->namedVectorAdded.size()) goal += skeleton->namedVectorAdded[at];
    }
    lockIKGoal(skeleton, agent, frame, *endBone, chain.lockZones, chain.lockWeights, &goal, &goalRotation);
    const MMatrix& toLocal = ik.baseMatrices[f][2 * i];
    const MMatrix& base = ik.baseMatrices[f][2 * i + 1];

    // Kept so that a chain without a defined solution is left as sampled.
    std::vector<float> sampled;
    for (const ChainEntry& e : entries) {
      for (float* value : e) sampled.push_back(*value);
    }
    const float sampledSwing[3] = {swing[0], swing[1], swing[2]};
    const auto restore = [&] {
      size_t s = 0;
      for (const ChainEntry& e : entries) {
        for (float* value : e) *value = sampled[s++];
      }
      std::copy(sampledSwing, sampledSwing + 3, swing);
    };

    assignBendAxes(bones.data(), n, -1);
    MVector end;
    bendIKChain(entries.data(), bones.data(), n, base, goal, &end);

    MMatrix turn;
    if (!ikSwingTurn(translationOf(base), end, goal, MVector(0.0, 0.0, 1.0), toLocal, &turn)) {
      restore();
      continue;
    }
    const MMatrix baseRotation = withoutTranslation(base);
    const MVector swingAngles = eulerDegreesXyz(baseRotation * turn);
    const MMatrix newBaseWorld = baseRotation * turn * toLocal.inverse();

    MTransformationMatrix endParent;
    accumulateChainTransform(entries.data(), n, true, newBaseWorld, &endParent);
    const MMatrix toEndParent = withoutTranslation(endParent.asMatrix()).inverse();
    const MMatrix goalOrientation = MEulerRotation(goalRotation.x, goalRotation.y, goalRotation.z).asMatrix();
    const MVector endAngles = eulerDegreesXyz(goalOrientation * toEndParent);
    if (!allFinite(swingAngles) || !allFinite(endAngles)) {
      restore();
      continue;
    }
    for (int a = 0; a < 3; ++a) {
      swing[a] = static_cast<float>(swingAngles[static_cast<unsigned>(a)]);
      *entries.back()[static_cast<size_t>(3 + a)] = static_cast<float>(endAngles[static_cast<unsigned>(a)]);
    }
    bool finite = true;
    for (const ChainEntry& e : entries) {
      for (float* value : e) finite = finite && std::isfinite(*value);
    }
    if (!finite) restore();
  }
}

}  // namespace throng
