#include "agent/OriginalAgentCmd.h"

#include "core/NodeTypeIds.h"
#include "core/PlugValues.h"
#include "core/SceneGraph.h"
#include "core/SceneLookups.h"
#include "core/Numeric.h"

#include <maya/MDGModifier.h>
#include <maya/MEulerRotation.h>
#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnIkJoint.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <maya/MTransformationMatrix.h>

#include <array>
#include <cmath>
#include <new>
#include <string>

namespace throng {
namespace {

using T = AttrType;
constexpr unsigned kShownWithMin = kChannelBox | kMin;

// Long name, short name, type, default, settings, minimum: in the order they are added. A Float3
// takes the three rows above it as its children.
const AttrRow kGroupRows[] = {
    {"scaleMin", "smi", T::Float, 1, kShownWithMin, 0.01},
    {"scaleMax", "smx", T::Float, 1, kShownWithMin, 0.02},
    {"thicknessMin", "tsm", T::Float, 1, kShownWithMin, 0.01},
    {"thicknessMax", "tsx", T::Float, 1, kShownWithMin, 0.02},
};

const AttrRow kBoneRows[] = {
    {"orgTranslateX", "otx", T::Float},
    {"orgTranslateY", "oty", T::Float},
    {"orgTranslateZ", "otz", T::Float},
    {"orgTranslate", "ot", T::Float3},
    {"orgRotateX", "orx", T::Float},
    {"orgRotateY", "ory", T::Float},
    {"orgRotateZ", "orz", T::Float},
    {"orgRotate", "or", T::Float3},
    {"orgScaleX", "osx", T::Float},
    {"orgScaleY", "osy", T::Float},
    {"orgScaleZ", "osz", T::Float},
    {"orgScale", "os", T::Float3},
    {"orgRotateOrder", "oor", T::Short},
    {"shapeTranslateX", "shapetx", T::Float},
    {"shapeTranslateY", "shapety", T::Float},
    {"shapeTranslateZ", "shapetz", T::Float},
    {"shapeTranslate", "shapet", T::Float3},
    {"shapeRotateX", "shaperx", T::Float},
    {"shapeRotateY", "shapery", T::Float},
    {"shapeRotateZ", "shaperz", T::Float},
    {"shapeRotate", "shaper", T::Float3},
    {"shapeScaleX", "shapesx", T::Float},
    {"shapeScaleY", "shapesy", T::Float},
    {"shapeScaleZ", "shapesz", T::Float},
    {"shapeScale", "shapes", T::Float3},
    {"boneScaleMin", "bsmi", T::Float, 1, kShownWithMin, 0.01},
    {"boneScaleMax", "bsmx", T::Float, 1, kShownWithMin, 0.02},
    {"boneThicknessMin", "btsm", T::Float, 1, kShownWithMin, 0.01},
    {"boneThicknessMax", "btsx", T::Float, 1, kShownWithMin, 0.02},
    {"fieldFeel", "flf", T::Bool},
    {"collideFeel", "cdf", T::Bool},
    {"collideCloth", "cdcl", T::Bool},
    {"phyJointType", "pjt", T::Short},
    {"jointLocalMatrix", "jlm", T::Matrix},
    {"swingUp", "slu", T::Float},
    {"swingDw", "sld", T::Float},
    {"twistUp", "tlu", T::Float},
    {"twistDw", "tld", T::Float},
};

// The cube's attributes; only the root bone's cube feels fields and collisions by default.
constexpr size_t kShapeRowCount = 7;
using ShapeRows = std::array<AttrRow, kShapeRowCount>;
constexpr ShapeRows shapeRows(double feel) {
  return {{{"boneScaleMin", "bsmi", T::Float, 1, kShownWithMin, 0.01},
           {"boneScaleMax", "bsmx", T::Float, 1, kShownWithMin, 0.02},
           {"boneThicknessMin", "btsm", T::Float, 1, kShownWithMin, 0.01},
           {"boneThicknessMax", "btsx", T::Float, 1, kShownWithMin, 0.02},
           {"fieldFeel", "flf", T::Bool, feel, kChannelBox},
           {"collideFeel", "cdf", T::Bool, feel, kChannelBox},
           {"collideCloth", "cdcl", T::Bool, 0, kChannelBox}}};
}
constexpr ShapeRows kRootShapeRows = shapeRows(1);
constexpr ShapeRows kShapeRows = shapeRows(0);

// Plugs fed from the cube, and those fed from the physics joint: source name, bone name.
struct Feed {
  const char* from;
  const char* to;
};
constexpr Feed kShapeFeeds[] = {
    {"translate", "shapeTranslate"},   {"rotate", "shapeRotate"},           {"scale", "shapeScale"},
    {"boneScaleMin", "boneScaleMin"},  {"boneScaleMax", "boneScaleMax"},    {"boneThicknessMin", "boneThicknessMin"},
    {"boneThicknessMax", "boneThicknessMax"}, {"fieldFeel", "fieldFeel"},   {"collideFeel", "collideFeel"},
    {"collideCloth", "collideCloth"},
};
constexpr Feed kPhyJointFeeds[] = {
    {"jointType", "phyJointType"}, {"swingUp", "swingUp"}, {"swingDw", "swingDw"},
    {"twistUp", "twistUp"},        {"twistDw", "twistDw"},
};

const char* const kAxes[] = {"X", "Y", "Z"};

MString nameOf(const MObject& node) {
  return MFnDependencyNode(node).name();
}

bool isJointObject(const MObject& node) {
  return !node.isNull() && node.hasFn(MFn::kJoint);
}

void setPlug(const MObject& node, const std::string& name, double value) {
  MPlug plug = namedPlug(node, name.c_str());
  if (!plug.isNull()) plug.setValue(value);
}

void setFloatPlug(const MObject& node, const std::string& name, float value) {
  MPlug plug = namedPlug(node, name.c_str());
  if (!plug.isNull()) plug.setValue(value);
}

double readComponent(const MObject& node, const char* name, int axis) {
  return plugDouble(node, (std::string(name) + kAxes[axis]).c_str());
}

// Connects each pair of the list through one modifier, run once.
template <size_t N>
bool connectFeeds(const MObject& source, const Feed (&feeds)[N], const MObject& bone, MDGModifier* modifier) {
  bool complete = true;
  for (const Feed& feed : feeds) {
    const MPlug from = namedPlug(source, feed.from);
    const MPlug to = namedPlug(bone, feed.to);
    if (from.isNull() || to.isNull() || !modifier->connect(from, to)) complete = false;
  }
  return complete;
}

MObject createDagNode(const char* type, const MString& name, const MObject& parent) {
  MStatus status;
  const MObject node = MFnDagNode().create(type, name, parent, &status);
  return status ? node : MObject();
}

// A node of the original agent that could not be made: the build stops here.
void showNotMade(const MString& name) {
  MGlobal::displayError("Cannot create " + name + " for the original agent.");
}

// The bone's proxy cube, reset and given its attributes; null when it could not be made.
MObject makeBoneShape(const MString& jointName, const MString& agentName, const MObject& bone, bool root) {
  const MString name = jointName + "_dummyShape_" + agentName;
  const MObject shape = createNamedCube(name, bone);
  if (shape.isNull()) {
    showNotMade(name);
    return MObject();
  }
  resetTransform(shape);
  addDynamicAttributes(shape, boneShapeAttributes(root), nullptr);
  return shape;
}

MString agentNameOfScene() {
  const MObject global = findGlobalNode();
  if (global.isNull()) return MString();
  return MFnDependencyNode(global).findPlug("activeAgentName", false).asString();
}

// True when `node` is `rig` or lies anywhere below it.
bool insideRig(const MObject& rig, const MObject& node) {
  MItDag it;
  for (it.reset(rig, MItDag::kDepthFirst); !it.isDone(); it.next())
    if (it.currentItem() == node) return true;
  return false;
}

void refuse(const MString& text) {
  MGlobal::displayError(text);
  MGlobal::executeCommand("select -clear;");
}

}  // namespace

AttrTable originalGroupAttributes() {
  return AttrTable(kGroupRows);
}

AttrTable originalBoneAttributes() {
  return AttrTable(kBoneRows);
}

AttrTable boneShapeAttributes(bool rootBone) {
  const ShapeRows& rows = rootBone ? kRootShapeRows : kShapeRows;
  return AttrTable(rows.data(), rows.size());
}

MString rigJointBaseName(const MObject& rigJoint) {
  const std::string name = nameOf(rigJoint).asChar();
  std::string last;
  size_t start = 0;
  while (start <= name.size()) {
    const size_t colon = name.find(':', start);
    const size_t end = colon == std::string::npos ? name.size() : colon;
    if (end > start) last = name.substr(start, end - start);
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return MString(last.c_str());
}

void addOriginalBoneAttributes(const MObject& rigJoint, const MObject& bone) {
  addDynamicAttributes(bone, originalBoneAttributes(), nullptr);
  for (int k = 0; k < 3; ++k) {
    const double translate = readComponent(rigJoint, "translate", k);
    const double scale = readComponent(rigJoint, "scale", k);
    setPlug(bone, std::string("translate") + kAxes[k], translate);
    setFloatPlug(bone, std::string("orgTranslate") + kAxes[k], static_cast<float>(translate));
    setPlug(bone, std::string("scale") + kAxes[k], scale);
    setFloatPlug(bone, std::string("orgScale") + kAxes[k], static_cast<float>(scale));
  }

  double rotateAxis[3], rotate[3], orient[3];
  for (int k = 0; k < 3; ++k) {
    rotateAxis[k] = readComponent(rigJoint, "rotateAxis", k);
    rotate[k] = readComponent(rigJoint, "rotate", k);
    orient[k] = readComponent(rigJoint, "jointOrient", k);
  }
  const short order = plugShort(rigJoint, "rotateOrder");
  // The joint's rotate order numbers the orders from xyz = 0; the transformation's from xyz = 1.
  const auto rotateOrder = order >= 0 && order <= 5
                               ? static_cast<MTransformationMatrix::RotationOrder>(order + 1)
                               : MTransformationMatrix::kInvalid;
  MTransformationMatrix combined;
  combined.addRotation(rotateAxis, MTransformationMatrix::kXYZ, MSpace::kWorld);
  combined.addRotation(rotate, rotateOrder, MSpace::kWorld);
  combined.addRotation(orient, MTransformationMatrix::kXYZ, MSpace::kWorld);
  MEulerRotation angles = combined.eulerRotation();
  angles.reorderIt(MEulerRotation::kXYZ);

  MFnIkJoint(bone).setOrientation(MEulerRotation(angles.x, angles.y, angles.z, MEulerRotation::kXYZ));
  const double values[3] = {angles.x, angles.y, angles.z};
  for (int k = 0; k < 3; ++k)
    setFloatPlug(bone, std::string("orgRotate") + kAxes[k], static_cast<float>(values[k]) * kRadiansToDegreesF);
  MPlug orderPlug = namedPlug(bone, "orgRotateOrder");
  if (!orderPlug.isNull()) orderPlug.setValue(order);
}

bool connectBoneShape(const MObject& shape, const MObject& bone) {
  MDGModifier modifier;
  const bool complete = connectFeeds(shape, kShapeFeeds, bone, &modifier);
  return static_cast<bool>(modifier.doIt()) && complete;
}

bool connectPhyJoint(const MObject& phyJoint, const MObject& phyJointTransform, const MObject& bone) {
  MDGModifier modifier;
  bool complete = connectFeeds(phyJoint, kPhyJointFeeds, bone, &modifier);
  const MPlug matrix = namedPlug(phyJointTransform, "matrix");
  const MPlug local = namedPlug(bone, "jointLocalMatrix");
  if (matrix.isNull() || local.isNull() || !modifier.connect(matrix, local)) complete = false;
  return static_cast<bool>(modifier.doIt()) && complete;
}

bool buildOriginalBones(const MObject& rigJoint, const MObject& bone, const MString& agentName) {
  MFnDagNode rig(rigJoint);
  for (unsigned i = 0; i < rig.childCount(); ++i) {
    const MObject child = rig.child(i);
    if (!isJointObject(child)) continue;
    const MString jointName = rigJointBaseName(child);

    const MString boneName = jointName + "_ogb_" + agentName;
    const MObject childBone = createDagNode("joint", boneName, bone);
    if (childBone.isNull()) {
      showNotMade(boneName);
      return false;
    }
    connectScaleToInverseScale(childBone, bone);

    const MObject shape = makeBoneShape(jointName, agentName, childBone, false);
    if (shape.isNull()) return false;

    const MString transformName = jointName + "_phyJoint_" + agentName;
    const MObject phyTransform = createDagNode("transform", transformName, childBone);
    if (phyTransform.isNull()) {
      showNotMade(transformName);
      return false;
    }
    resetTransform(phyTransform);
    const MString phyJointName = jointName + "_phyJointShape_" + agentName;
    const MObject phyJoint = createDagNode(kHrdPhyJointTypeName, phyJointName, phyTransform);
    if (phyJoint.isNull()) {
      showNotMade(phyJointName);
      return false;
    }

    addOriginalBoneAttributes(child, childBone);
    connectBoneShape(shape, childBone);
    connectPhyJoint(phyJoint, phyTransform, childBone);
    if (!buildOriginalBones(child, childBone, agentName)) return false;
  }
  return true;
}

void sizeBoneShapes(const MObject& bone) {
  MFnDagNode fn(bone);
  MObject firstBone;
  for (unsigned i = 0; i < fn.childCount() && firstBone.isNull(); ++i) {
    if (isJointObject(fn.child(i))) firstBone = fn.child(i);
  }
  if (firstBone.isNull()) return;

  const MObject shape = fn.child(0);
  const float x = plugFloat(firstBone, "translateX");
  const float y = plugFloat(firstBone, "translateY");
  const float z = plugFloat(firstBone, "translateZ");
  const float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
  // Strict comparisons: every tie falls to y.
  int axis = 1;
  if (ax > ay && ax > az) {
    axis = 0;
  } else if (ay > az && ay > ax) {
    axis = 1;
  } else if (az > ax && az > ay) {
    axis = 2;
  }
  const float value = axis == 0 ? x : axis == 1 ? y : z;
  setPlug(shape, std::string("translate") + kAxes[axis], value * 0.5f);
  setPlug(shape, std::string("scale") + kAxes[axis], std::fabs(value));

  for (unsigned i = 0; i < fn.childCount(); ++i) {
    if (isJointObject(fn.child(i))) sizeBoneShapes(fn.child(i));
  }
}

void* HrdCreateOAgentCmd::creator() {
  return new (std::nothrow) HrdCreateOAgentCmd;
}

MStatus HrdCreateOAgentCmd::doIt(const MArgList&) {
  MSelectionList selection;
  MGlobal::getActiveSelectionList(selection);
  MObject rigNode, group;
  if (selection.length() < 2 || !selection.getDependNode(0, rigNode) || !selection.getDependNode(1, group) ||
      !rigNode.hasFn(MFn::kDagNode) || !group.hasFn(MFn::kDagNode)) {
    MGlobal::displayError("Please select the setup rig first and then the original agent group.");
    return MS::kSuccess;
  }
  // Bones made under a joint of the rig would be mirrored again as the walk reaches them, without
  // end: such a parent is refused before anything is touched.
  if (insideRig(rigNode, group)) {
    refuse("Cannot build the original agent inside its own setup rig: " + nameOf(group) + " is part of " +
           nameOf(rigNode) + ". Please select the setup rig first and then the original agent group.");
    return MS::kSuccess;
  }
  const MString agentName = agentNameOfScene();

  if (addDynamicAttributes(group, AttrTable(kGroupRows, 1), nullptr))
    addDynamicAttributes(group, AttrTable(kGroupRows + 1, 3), nullptr);

  MObject rigRoot;
  MItDag it;
  for (it.reset(rigNode, MItDag::kDepthFirst, MFn::kJoint); !it.isDone(); it.next()) {
    rigRoot = it.currentItem();
    break;
  }
  if (rigRoot.isNull()) {
    refuse("Cannot find your setup rig bone. Please check \"Throng_Contents->Agent_" + agentName + "->Setup_" +
           agentName + "\"");
    return MS::kSuccess;
  }
  int joints = 0;
  countJointsBelow(rigRoot, &joints);
  if (joints == 1) {
    refuse("Setup/Rig should contain 2 or more joints in tree. Only 1 detected.");
    return MS::kSuccess;
  }

  const MString rootName = rigJointBaseName(rigRoot);
  const MString rootBoneName = rootName + "_ogb_" + agentName;
  const MObject rootBone = createDagNode("joint", rootBoneName, group);
  if (rootBone.isNull()) {
    showNotMade(rootBoneName);
    return MS::kSuccess;
  }
  const MObject shape = makeBoneShape(rootName, agentName, rootBone, true);
  if (shape.isNull()) return MS::kSuccess;
  addOriginalBoneAttributes(rigRoot, rootBone);
  connectBoneShape(shape, rootBone);
  if (buildOriginalBones(rigRoot, rootBone, agentName)) sizeBoneShapes(rootBone);
  return MS::kSuccess;
}

}  // namespace throng
