#pragma once
// A small keyed walker rig for the authoring tests, built through the host API, and its joints'
// values worked out from the table below without the host's evaluation.
//
//   Throng_Contents | Agent_walker | Setup_walker (moved to (5, 0, -3))
//     rig:hips        root: translation keyed, rotation about y keyed, a rotate axis
//       rig:spine     joint orient about z, rotation keyed
//         head        rotate order yzx, rotation keyed on all three axes
//       rig:thigh     rotate axis, rotation keyed
//         kneeGuide   a plain transform: it and the joint "stray" below it are no part of the rig
//           stray
//         shin        joint orient, non-uniform scale, rotation keyed
//   Throng_Contents | Agent_walker | OriginalAgent_walker
//
// Every key is linear, at frames 1 and 24, so a value at frame f is start + (end - start) (f-1)/23.

#include <maya/MDGModifier.h>
#include <maya/MFnAnimCurve.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <maya/MTime.h>

#include <HostLookups.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace walker {

constexpr int kFirstFrame = 1;
constexpr int kLastFrame = 24;
constexpr double kPiValue = 3.14159265358979323846;
constexpr double kDegree = kPiValue / 180.0;

struct Keyed {
  double start[3];
  double end[3];
};

struct RigJoint {
  const char* name;
  int parent;  // index in kJoints; -1 for the root
  double translate[3];
  double rotateAxis[3];   // degrees
  double jointOrient[3];  // degrees
  short rotateOrder;      // 0 xyz ... 5 zyx
  double scale[3];
  Keyed rotate;          // degrees
  bool translationKeyed;
  Keyed translation;     // root only
};

// Listed in the bake's bone order: the root, then depth first through joints.
const RigJoint kJoints[] = {
    {"rig:hips", -1, {0, 9, 0}, {0, 10, 0}, {0, 0, 0}, 0, {1, 1, 1}, {{0, 0, 0}, {0, 30, 0}}, true,
     {{0, 9, 0}, {2, 9.5, 46}}},
    {"rig:spine", 0, {0, 3, 0}, {0, 0, 0}, {0, 0, 15}, 0, {1, 1, 1}, {{0, 0, 0}, {20, 0, 0}}, false, {}},
    {"head", 1, {0, 4, 0}, {0, 0, 0}, {0, 0, 0}, 1, {1, 1, 1}, {{10, 20, 5}, {-10, 40, 5}}, false, {}},
    {"rig:thigh", 0, {1, -1, 0}, {5, 0, 0}, {0, 0, 0}, 0, {1, 1, 1}, {{10, 0, 0}, {-40, 0, 0}}, false, {}},
    {"shin", 3, {0, -4, 0.5}, {0, 0, 0}, {0, 5, 0}, 0, {1, 1.2, 1}, {{0, 0, 0}, {60, 0, 0}}, false, {}},
};
constexpr int kJointCount = 5;
// The bone names of the bake, in bone order.
const char* const kBoneNames[kJointCount] = {"hips", "spine", "head", "thigh", "shin"};
const int kBoneParents[kJointCount] = {-1, 0, 1, 0, 3};
constexpr double kSetupOffset[3] = {5, 0, -3};

inline double lerp(const Keyed& keyed, int axis, double frame) {
  const double u = (frame - kFirstFrame) / static_cast<double>(kLastFrame - kFirstFrame);
  return keyed.start[axis] + (keyed.end[axis] - keyed.start[axis]) * u;
}

// Elementary rotations in the row-vector convention (p' = p R).
inline MMatrix rotationAbout(int axis, double radians) {
  MMatrix m;
  const double c = std::cos(radians), s = std::sin(radians);
  const int a = (axis + 1) % 3, b = (axis + 2) % 3;
  m[a][a] = c;
  m[a][b] = s;
  m[b][a] = -s;
  m[b][b] = c;
  return m;
}

// Euler angles (degrees) applied in the order's sequence: xyz turns about x first.
inline MMatrix eulerMatrix(const double degrees[3], short order) {
  static const int kSequence[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {1, 0, 2}, {2, 1, 0}};
  MMatrix m;
  for (int axis : kSequence[order]) m = m * rotationAbout(axis, degrees[axis] * kDegree);
  return m;
}

inline MMatrix translationMatrix(const double t[3]) {
  MMatrix m;
  for (int k = 0; k < 3; ++k) m[3][k] = t[k];
  return m;
}

// The joint's rotation part: rotate axis, rotation in its order, joint orient.
inline MMatrix jointRotation(const RigJoint& j, double frame) {
  double rotate[3];
  for (int k = 0; k < 3; ++k) rotate[k] = lerp(j.rotate, k, frame);
  return eulerMatrix(j.rotateAxis, 0) * eulerMatrix(rotate, j.rotateOrder) * eulerMatrix(j.jointOrient, 0);
}

inline void jointTranslation(const RigJoint& j, double frame, double out[3]) {
  for (int k = 0; k < 3; ++k) out[k] = j.translationKeyed ? lerp(j.translation, k, frame) : j.translate[k];
}

// S RA R JO T of joint `index` at `frame` (no parent scale is undone: only a leaf is scaled).
inline MMatrix localMatrix(int index, double frame) {
  const RigJoint& j = kJoints[index];
  MMatrix scale;
  for (int k = 0; k < 3; ++k) scale[k][k] = j.scale[k];
  double t[3];
  jointTranslation(j, frame, t);
  return scale * jointRotation(j, frame) * translationMatrix(t);
}

inline MMatrix worldMatrix(int index, double frame) {
  MMatrix m = localMatrix(index, frame);
  for (int p = kJoints[index].parent; p >= 0; p = kJoints[p].parent) m = m * localMatrix(p, frame);
  return m * translationMatrix(kSetupOffset);
}

// The rotation of a matrix without its scale: each row made unit length.
inline MMatrix rotationOnly(const MMatrix& m) {
  MMatrix r;
  for (int i = 0; i < 3; ++i) {
    const double length = std::sqrt(m[i][0] * m[i][0] + m[i][1] * m[i][1] + m[i][2] * m[i][2]);
    for (int k = 0; k < 3; ++k) r[i][k] = m[i][k] / length;
  }
  return r;
}

inline ::testing::AssertionResult matricesNear(const MMatrix& a, const MMatrix& b, double tolerance) {
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 4; ++k) {
      if (std::fabs(a[i][k] - b[i][k]) > tolerance)
        return ::testing::AssertionFailure() << "element (" << i << ", " << k << "): " << a[i][k] << " against "
                                             << b[i][k];
    }
  }
  return ::testing::AssertionSuccess();
}

// The node of that name; null when there is none.
using throngtest::named;

// Makes the named nodes the active selection, in order.
inline void selectNamed(const std::vector<std::string>& names) {
  MSelectionList list;
  for (const std::string& name : names) ASSERT_TRUE(list.add(name.c_str())) << name;
  MGlobal::setActiveSelectionList(list);
}

struct Rig {
  MObject contents, agentGroup, setup, originalGroup;
  MObject joints[kJointCount];
  MObject guide, stray;
};

inline MObject makeDag(const char* type, const char* name, const MObject& parent) {
  MStatus status;
  const MObject node = MFnDagNode().create(type, name, parent, &status);
  EXPECT_TRUE(status) << type << " " << name;
  return node;
}

inline void setTriple(const MObject& node, const char* name, const double values[3], double factor = 1.0) {
  MPlug plug = MFnDependencyNode(node).findPlug(name, false);
  for (unsigned k = 0; k < 3; ++k) plug.child(k).setValue(values[k] * factor);
}

inline void keyLinear(const MObject& node, const std::string& attribute, double start, double end) {
  const MPlug plug = MFnDependencyNode(node).findPlug(attribute.c_str(), false);
  MFnAnimCurve curve;
  MStatus status;
  curve.create(plug, nullptr, &status);
  ASSERT_TRUE(status) << attribute;
  curve.addKey(MTime(kFirstFrame, MTime::kFilm), start, MFnAnimCurve::kTangentLinear, MFnAnimCurve::kTangentLinear);
  curve.addKey(MTime(kLastFrame, MTime::kFilm), end, MFnAnimCurve::kTangentLinear, MFnAnimCurve::kTangentLinear);
}

inline Rig buildRig() {
  static const char* const kAxes[] = {"X", "Y", "Z"};
  Rig rig;
  rig.contents = makeDag("transform", "Throng_Contents", MObject::kNullObj);
  rig.agentGroup = makeDag("transform", "Agent_walker", rig.contents);
  rig.setup = makeDag("transform", "Setup_walker", rig.agentGroup);
  setTriple(rig.setup, "translate", kSetupOffset);
  rig.originalGroup = makeDag("transform", "OriginalAgent_walker", rig.agentGroup);
  for (int i = 0; i < kJointCount; ++i) {
    const RigJoint& j = kJoints[i];
    const MObject parent = j.parent < 0 ? rig.setup : rig.joints[j.parent];
    if (i == 4) {
      // The guide and its stray joint come before the shin among the thigh's children.
      rig.guide = makeDag("transform", "kneeGuide", parent);
      rig.stray = makeDag("joint", "stray", rig.guide);
    }
    const MObject joint = makeDag("joint", j.name, parent);
    rig.joints[i] = joint;
    setTriple(joint, "translate", j.translate);
    setTriple(joint, "rotateAxis", j.rotateAxis, kDegree);
    setTriple(joint, "jointOrient", j.jointOrient, kDegree);
    setTriple(joint, "scale", j.scale);
    MFnDependencyNode(joint).findPlug("rotateOrder", false).setValue(j.rotateOrder);
    for (int k = 0; k < 3; ++k) {
      keyLinear(joint, std::string("rotate") + kAxes[k], j.rotate.start[k] * kDegree, j.rotate.end[k] * kDegree);
      if (j.translationKeyed) keyLinear(joint, std::string("translate") + kAxes[k], j.translation.start[k], j.translation.end[k]);
    }
  }
  return rig;
}

}  // namespace walker
