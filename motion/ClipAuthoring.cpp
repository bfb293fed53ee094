#include "motion/ClipAuthoring.h"
#include "core/Numeric.h"

#include <maya/MEulerRotation.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>

namespace throng {
namespace {


float valueAt(const std::vector<float>& values, size_t index) {
  return index < values.size() ? values[index] : 0.0f;
}

// The root transform of record `frame` of a root path in degrees.
MMatrix recordTransform(const std::vector<float>& path, int frame) {
  const size_t base = static_cast<size_t>(frame) * kRootValues;
  double t[3], r[3];
  for (size_t k = 0; k < 3; ++k) {
    t[k] = valueAt(path, base + k);
    r[k] = valueAt(path, base + 3 + k) * kDegreesToRadians;
  }
  return rootTransform(t, r);
}

// Writes the decomposition of `matrix` into record `frame`: translation, then the angles times
// `angleFactor`.
void writeRecord(const MMatrix& matrix, double angleFactor, int frame, std::vector<float>* out) {
  double t[3], r[3];
  decomposeRoot(matrix, t, r);
  float* record = out->data() + static_cast<size_t>(frame) * kRootValues;
  for (int k = 0; k < 3; ++k) {
    record[k] = static_cast<float>(t[k]);
    record[3 + k] = static_cast<float>(r[k] * angleFactor);
  }
}

// The frame's transform relative to frame 0 (rotation R0, translation T0) with the "block"
// channels zeroed, rebuilt as a root transform.
MMatrix maskedRelative(const MMatrix& m, const MMatrix& inverseR0, const MMatrix& inverseT0,
                       const RootSwitches& switches) {
  double t[3], r[3];
  decomposeRoot(inverseR0 * m * inverseT0, t, r);
  for (int k = 0; k < 3; ++k) {
    if (!switches.speed[k]) t[k] = 0.0;
    if (!switches.speed[3 + k]) r[k] = 0.0;
  }
  return rootTransform(t, r);
}

}  // namespace

MMatrix rootTransform(const double translation[3], const double radians[3]) {
  MMatrix m = MEulerRotation(radians[0], radians[1], radians[2], MEulerRotation::kXYZ).asMatrix();
  for (int k = 0; k < 3; ++k) m[3][k] = translation[k];
  return m;
}

void decomposeRoot(const MMatrix& matrix, double translation[3], double radians[3]) {
  const MTransformationMatrix decomposed(matrix);
  const MVector t = decomposed.getTranslation(MSpace::kTransform);
  MEulerRotation r = decomposed.eulerRotation();
  r.reorderIt(MEulerRotation::kXYZ);
  translation[0] = t.x;
  translation[1] = t.y;
  translation[2] = t.z;
  radians[0] = r.x;
  radians[1] = r.y;
  radians[2] = r.z;
}

std::vector<float> buildRootOrgData(std::vector<std::vector<float>>* frameChannels) {
  std::vector<float> path(frameChannels->size() * kRootValues, 0.0f);
  float x0 = 0.0f, z0 = 0.0f;
  for (size_t f = 0; f < frameChannels->size(); ++f) {
    std::vector<float>& channels = (*frameChannels)[f];
    if (channels.size() < static_cast<size_t>(kRootValues)) channels.resize(kRootValues, 0.0f);
    float* record = path.data() + f * kRootValues;
    for (int k = 0; k < kRootValues; ++k) record[k] = channels[static_cast<size_t>(k)];
    if (f == 0) {
      x0 = channels[0];
      z0 = channels[2];
      channels[0] = 0.0f;
      channels[2] = 0.0f;
    }
    record[0] -= x0;
    record[2] -= z0;
  }
  return path;
}

void splitRootMotion(int frames, const std::vector<float>& rootOrgData, const RootSwitches& switches,
                     std::vector<float>* agentData, std::vector<float>* rootBone) {
  const size_t count = frames > 0 ? static_cast<size_t>(frames) : 0;
  agentData->assign(count * kRootValues, 0.0f);
  rootBone->assign(count * kRootValues, 0.0f);
  if (count == 0) return;
  if (count == 1) {
    // Without a second frame nothing moves: the frame relative to itself is the identity.
    writeRecord(recordTransform(rootOrgData, 0), kRadiansToDegrees, 0, rootBone);
    return;
  }

  const MMatrix first = recordTransform(rootOrgData, 0);
  MMatrix rotation0 = first, translation0;
  for (int k = 0; k < 3; ++k) {
    rotation0[3][k] = 0.0;
    translation0[3][k] = first[3][k];
  }
  const MMatrix inverseR0 = rotation0.inverse();
  const MMatrix inverseT0 = translation0.inverse();

  MMatrix previous = maskedRelative(first, inverseR0, inverseT0, switches);
  for (int f = 1; f < frames; ++f) {
    const MMatrix m = recordTransform(rootOrgData, f);
    const MMatrix current = maskedRelative(m, inverseR0, inverseT0, switches);
    writeRecord(current * previous.inverse(), 1.0, f, agentData);
    writeRecord(m * current.inverse(), kRadiansToDegrees, f, rootBone);
    previous = current;
  }
  const size_t last = (count - 1) * kRootValues;
  for (size_t j = 0; j < static_cast<size_t>(kRootValues); ++j) {
    (*agentData)[j] = ((*agentData)[kRootValues + j] + (*agentData)[last + j]) * 0.5f;
    (*rootBone)[j] = (*rootBone)[kRootValues + j];
  }
}

void fixRootPath(int frames, const double spin[3], const double move[3], std::vector<float>* rootOrgData) {
  const MMatrix correction = rootTransform(move, spin);
  const size_t available = rootOrgData->size() / kRootValues;
  for (int f = 0; f < frames && static_cast<size_t>(f) < available; ++f)
    writeRecord(recordTransform(*rootOrgData, f) * correction, kRadiansToDegrees, f, rootOrgData);
}

bool buildIkChain(int endBone, int level, const std::vector<int>& parentIds, IkChain* chain,
                  std::string* problem) {
  chain->bones.clear();
  chain->level = level;
  const int bones = static_cast<int>(parentIds.size());
  if (endBone <= 0 || endBone >= bones) {
    *problem = endBone == 0 ? "the chain ends at the root bone" : "the end bone is not in the parent list";
    return false;
  }
  chain->bones.push_back(endBone);
  for (int current = endBone; current != 0;) {
    const int parent = parentIds[static_cast<size_t>(current)];
    // A chain never holds more bones than the clip: anything longer has come round a loop.
    if (parent < 0 || parent >= bones || static_cast<int>(chain->bones.size()) >= bones) {
      *problem = "its parents do not lead to the root bone";
      chain->bones.clear();
      return false;
    }
    chain->bones.push_back(parent);
    current = parent;
  }
  const int length = static_cast<int>(chain->bones.size());
  if (level < 0 || level > length - 2) {
    *problem = "level " + std::to_string(level) + " is outside its chain of " + std::to_string(length) +
               " bones (0 to " + std::to_string(length - 2) + ")";
    chain->bones.clear();
    return false;
  }
  return true;
}

void bakeChainTransform(const IkChain& chain, const std::vector<float>& frameChannels, MMatrix* end,
                        MMatrix* startInverse, MMatrix* start) {
  const int length = static_cast<int>(chain.bones.size());
  // Steps run from the root (step 0) down to the end bone; the start bone's parent is composed at
  // step e - 1 and the start bone at step e.
  const int e = length - chain.level - 1;
  MMatrix a;
  for (int s = 0; s < length; ++s) {
    const size_t base = static_cast<size_t>(chain.bones[static_cast<size_t>(length - 1 - s)]) * kRootValues;
    double t[3], r[3];
    for (size_t k = 0; k < 3; ++k) {
      t[k] = valueAt(frameChannels, base + k);
      r[k] = valueAt(frameChannels, base + 3 + k) * kDegreesToRadians;
    }
    a = rootTransform(t, r) * a;
    if (s == e - 1) *startInverse = a.inverse();
    if (s == e) *start = a;
  }
  *end = a;
}

}  // namespace throng
