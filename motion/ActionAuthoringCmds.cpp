#include "motion/ActionAuthoringCmds.h"

#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "core/NodeMatrices.h"
#include "core/PlugValues.h"
#include "core/SceneLookups.h"
#include "core/ScriptPrint.h"
#include "motion/ActionNode.h"
#include "motion/ClipAuthoring.h"
#include "core/Numeric.h"

#include <maya/MAnimControl.h>
#include <maya/MArgDatabase.h>
#include <maya/MDGContext.h>
#include <maya/MEulerRotation.h>
#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMatrixData.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MItDag.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <maya/MTime.h>
#include <maya/MTransformationMatrix.h>

#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace throng {
namespace {

constexpr double kPi = 3.14159;
constexpr double kTwoPi = 6.28319;
constexpr const char* kRootSwitchNames[kRootValues] = {"txState", "tyState", "tzState",
                                                       "rxState", "ryState", "rzState"};

// ---- Selection and node access ----

// The first item of the active selection; null when nothing is selected.
MObject firstSelected() {
  MSelectionList selection;
  MGlobal::getActiveSelectionList(selection);
  MObject node;
  if (selection.length() == 0 || !selection.getDependNode(0, node)) return MObject();
  return node;
}

bool isAction(const MObject& node) {
  return !node.isNull() && MFnDependencyNode(node).typeId() == HrdAction::id;
}

MPlug plugOf(const MObject& node, const char* name) {
  return MFnDependencyNode(node).findPlug(name, false);
}

// The child array of element `frame` of a per-frame compound array.
MPlug frameArray(const MObject& node, const char* compound, unsigned frame) {
  return plugOf(node, compound).elementByLogicalIndex(frame).child(0);
}

// The first `count` elements of a float array plug; missing ones read as 0.
std::vector<float> readFloatArray(const MPlug& array, size_t count) {
  std::vector<float> values(count, 0.0f);
  MIntArray present;
  array.getExistingArrayAttributeIndices(present);
  for (unsigned i = 0; i < present.length(); ++i) {
    const int k = present[i];
    if (k >= 0 && static_cast<size_t>(k) < count)
      values[static_cast<size_t>(k)] = array.elementByLogicalIndex(static_cast<unsigned>(k)).asFloat();
  }
  return values;
}

void writeFloats(const MPlug& array, const float* values, size_t count, unsigned first = 0) {
  for (size_t i = 0; i < count; ++i)
    array.elementByLogicalIndex(first + static_cast<unsigned>(i)).setValue(values[i]);
}

void refuseSelection(const char* text, bool clearSelection) {
  MGlobal::displayError(text);
  if (clearSelection) MGlobal::executeCommand("select -clear;");
}

MString settingText(const MObject& global, const char* name) {
  return global.isNull() ? MString() : plugOf(global, name).asString();
}

// ---- The bake ----

// A joint's name in the bone list: the last piece between colons when the first colon stands at
// position 1 or later (empty pieces at the end dropped), otherwise the whole name.
MString boneNameOf(const MObject& joint) {
  const std::string name = MFnDependencyNode(joint).name().asChar();
  const size_t colon = name.find(':');
  if (colon == std::string::npos || colon == 0) return MString(name.c_str());
  size_t end = name.size();
  while (end > 0 && name[end - 1] == ':') --end;
  const size_t start = name.rfind(':', end - 1);
  return MString(name.substr(start + 1, end - start - 1).c_str());
}

bool isJointNode(const MObject& node) {
  return !node.isNull() && node.hasFn(MFn::kJoint);
}

// The rig's root joint: the first joint of the depth-first walk from `top` whose `skipRoot` is
// off, else the last joint met; null when there is none.
MObject findRigRoot(const MObject& top) {
  MObject candidate;
  MItDag it;
  if (!it.reset(top, MItDag::kDepthFirst, MFn::kJoint)) return MObject();
  for (; !it.isDone(); it.next()) {
    candidate = it.currentItem();
    if (!plugBool(candidate, "skipRoot")) break;
  }
  return candidate;
}

struct BakedBone {
  MObject joint;
  int parent = -1;
};

// The root joint, then its joints depth first in child order; joints below a non-joint child are
// left out together with the child.
void collectBones(const MObject& joint, int index, std::vector<BakedBone>* bones) {
  MFnDagNode fn(joint);
  for (unsigned i = 0; i < fn.childCount(); ++i) {
    const MObject child = fn.child(i);
    if (!isJointNode(child)) continue;
    bones->push_back({child, index});
    collectBones(child, static_cast<int>(bones->size()) - 1, bones);
  }
}

// Folds an angle into [-3.14159, 3.14159] by whole turns of 6.28319.
double foldAngle(double angle) {
  if (!std::isfinite(angle)) return angle;
  while (angle < -kPi) angle += kTwoPi;
  while (angle > kPi) angle -= kTwoPi;
  return angle;
}

// One frame of one bone: channels (rotations in degrees) and scales.
void sampleBone(const BakedBone& bone, float channels[6], float scales[3]) {
  double translation[3], rotation[3], scale[3];
  if (bone.parent < 0) {
    // The root in world space.
    MMatrix world;
    worldMatrixOf(bone.joint, &world);
    const MTransformationMatrix decomposed(world);
    const MVector t = decomposed.getTranslation(MSpace::kTransform);
    MEulerRotation r = decomposed.eulerRotation();
    r.reorderIt(MEulerRotation::kXYZ);
    decomposed.getScale(scale, MSpace::kTransform);
    for (int k = 0; k < 3; ++k) {
      translation[k] = t[k];
      rotation[k] = r[k];
    }
  } else {
    const char* const axes[] = {"X", "Y", "Z"};
    for (int k = 0; k < 3; ++k) {
      translation[k] = plugFloat(bone.joint, (std::string("translate") + axes[k]).c_str());
      scale[k] = plugFloat(bone.joint, (std::string("scale") + axes[k]).c_str());
    }
    MEulerRotation r = MTransformationMatrix(plugMatrix(bone.joint, "matrix")).eulerRotation();
    r.reorderIt(MEulerRotation::kXYZ);
    for (int k = 0; k < 3; ++k) rotation[k] = foldAngle(r[k]);
  }
  for (int k = 0; k < 3; ++k) {
    channels[k] = static_cast<float>(translation[k]);
    channels[3 + k] = static_cast<float>(rotation[k]) * kRadiansToDegreesF;
    scales[k] = static_cast<float>(scale[k]);
  }
}

// The values of the joint's own dynamic attributes, in attribute order.
void appendCustomValues(const MObject& joint, std::vector<float>* values) {
  MFnDependencyNode fn(joint);
  for (unsigned i = 0; i < fn.attributeCount(); ++i) {
    const MObject attribute = fn.attribute(i);
    if (fn.attributeClass(attribute) != MFnDependencyNode::kLocalDynamicAttr) continue;
    MStatus status;
    const float value = fn.findPlug(attribute, false).asFloat(MDGContext::fsNormal, &status);
    values->push_back(status ? value : 0.0f);
  }
}

struct BakedFrame {
  std::vector<float> channels;  // 6 per bone
  std::vector<float> scales;    // 3 per bone
  std::vector<float> custom;    // all bones' custom values, bone 0's first
};

void writeBake(const MObject& action, const std::vector<BakedBone>& bones, std::vector<BakedFrame>* frames,
               const std::vector<short>& customCounts, bool withCustom) {
  plugOf(action, "length").setValue(static_cast<short>(frames->size()));
  const MPlug names = plugOf(action, "boneNameList");
  const MPlug ids = plugOf(action, "boneIdList");
  const MPlug parents = plugOf(action, "parentIdList");
  const MPlug customNums = plugOf(action, "customDataNums");
  for (size_t k = 0; k < bones.size(); ++k) {
    const unsigned e = static_cast<unsigned>(k);
    names.elementByLogicalIndex(e).setValue(boneNameOf(bones[k].joint));
    ids.elementByLogicalIndex(e).setValue(static_cast<short>(k));
    parents.elementByLogicalIndex(e).setValue(static_cast<short>(bones[k].parent));
    if (withCustom) customNums.elementByLogicalIndex(e).setValue(customCounts[k]);
  }

  std::vector<std::vector<float>> channels;
  channels.reserve(frames->size());
  for (BakedFrame& frame : *frames) channels.push_back(std::move(frame.channels));
  const std::vector<float> path = buildRootOrgData(&channels);
  writeFloats(plugOf(action, "rootOrgData"), path.data(), path.size());

  for (size_t f = 0; f < frames->size(); ++f) {
    const unsigned e = static_cast<unsigned>(f);
    writeFloats(frameArray(action, "actionDataArray", e), channels[f].data(), channels[f].size());
    const BakedFrame& frame = (*frames)[f];
    writeFloats(frameArray(action, "scaleDataArray", e), frame.scales.data(), frame.scales.size());
    if (withCustom) writeFloats(frameArray(action, "customDataArray", e), frame.custom.data(), frame.custom.size());
  }
}

// ---- Root and IK data ----

RootSwitches readSwitches(const MObject& action) {
  RootSwitches switches;
  for (int k = 0; k < kRootValues; ++k) switches.speed[k] = plugShort(action, kRootSwitchNames[k]) != 0;
  return switches;
}

int frameCountOf(const MObject& action) {
  return std::max<int>(plugShort(action, "length"), 0);
}

MObject matrixData(const MMatrix& matrix) {
  MFnMatrixData fn;
  return fn.create(matrix);
}

// The action's bone names up to the first empty (or missing) one.
std::vector<std::string> boneNames(const MObject& action) {
  const MPlug names = plugOf(action, "boneNameList");
  const unsigned count = names.numElements();
  std::vector<std::string> out;
  for (unsigned i = 0; i < count; ++i) {
    const std::string name = names.elementByLogicalIndex(i).asString().asChar();
    if (name.empty()) break;
    out.push_back(name);
  }
  return out;
}

}  // namespace

// ---- HrdCreateActionCmd ----

void* HrdCreateActionCmd::creator() {
  return new (std::nothrow) HrdCreateActionCmd;
}

MStatus HrdCreateActionCmd::doIt(const MArgList&) {
  const MObject top = firstSelected();
  if (top.isNull()) return MS::kSuccess;

  const MObject global = findGlobalNode();
  const MString agentName = settingText(global, "activeAgentName");
  const bool withCustom = !global.isNull() && plugBool(global, "hookCustomData");
  if (withCustom) melPrint("Hook up custom data when creating action.", true);

  const MObject root = findRigRoot(top);
  if (root.isNull()) {
    MGlobal::displayError("Cannot find your setup rig bone. Please check \"Throng_Contents->Agent_" + agentName +
                          "->Setup_" + agentName + "\"");
    MGlobal::executeCommand("select -clear;");
    return MS::kSuccess;
  }

  const MTime::Unit unit = MTime::uiUnit();
  const double first = MAnimControl::minTime().as(unit);
  const double frameSpan = MAnimControl::maxTime().as(unit) - first + 1.0;
  if (!(frameSpan >= 1.0) || frameSpan > std::numeric_limits<short>::max()) {
    // The clip's length is a 16-bit count.
    MGlobal::displayError(("The playback range does not fit an action: an action holds 1 to " +
                           std::to_string(std::numeric_limits<short>::max()) + " frames.")
                              .c_str());
    return MS::kSuccess;
  }
  const int frameCount = static_cast<int>(frameSpan);

  std::vector<BakedBone> bones{{root, -1}};
  collectBones(root, 0, &bones);

  MStatus status;
  const MObject action = MFnDagNode().create(HrdAction::typeName, MObject::kNullObj, &status);
  if (!status || action.isNull()) {
    MGlobal::displayError("Cannot create an HrdAction node.");
    return MS::kSuccess;
  }

  std::vector<BakedFrame> frames(static_cast<size_t>(frameCount));
  std::vector<short> customCounts(bones.size(), 0);
  {
    // The time moves only so that the rig is evaluated: the crowd must not be stepped, and the
    // user's current time comes back afterwards.
    const FrameDriverHold hold;
    const MTime before = MAnimControl::currentTime();
    for (int f = 0; f < frameCount; ++f) {
      MAnimControl::setCurrentTime(MTime(first + f, unit));
      BakedFrame& frame = frames[static_cast<size_t>(f)];
      frame.channels.resize(bones.size() * 6);
      frame.scales.resize(bones.size() * 3);
      for (size_t k = 0; k < bones.size(); ++k) {
        sampleBone(bones[k], &frame.channels[k * 6], &frame.scales[k * 3]);
        if (!withCustom) continue;
        const size_t start = frame.custom.size();
        appendCustomValues(bones[k].joint, &frame.custom);
        customCounts[k] = static_cast<short>(frame.custom.size() - start);
      }
    }
    MAnimControl::setCurrentTime(before);
  }
  writeBake(action, bones, &frames, customCounts, withCustom);

  setResult(MFnDagNode(action).fullPathName());
  if (!global.isNull() && plugBool(global, "enableScale")) {
    melPrint("scale enable in action.", true);
    plugOf(action, "isScaleAnim").setValue(true);
  }
  return MS::kSuccess;
}

// ---- HrdSetAgentDataCmd ----

void* HrdSetAgentDataCmd::creator() {
  return new (std::nothrow) HrdSetAgentDataCmd;
}

MStatus HrdSetAgentDataCmd::doIt(const MArgList&) {
  const MObject action = firstSelected();
  if (!isAction(action)) {
    refuseSelection("Please select action node firstly.", true);
    return MS::kSuccess;
  }
  const int frames = frameCountOf(action);
  const std::vector<float> path = readFloatArray(plugOf(action, "rootOrgData"), static_cast<size_t>(frames) * 6);
  std::vector<float> agentData, rootBone;
  splitRootMotion(frames, path, readSwitches(action), &agentData, &rootBone);

  writeFloats(plugOf(action, "agentData"), agentData.data(), agentData.size());
  for (int f = 0; f < frames; ++f)
    writeFloats(frameArray(action, "actionDataArray", static_cast<unsigned>(f)), &rootBone[static_cast<size_t>(f) * 6],
                6);

  plugOf(action, "isCached").setValue(false);
  pullPlug(action, "_ClearActionMsg");
  return MS::kSuccess;
}

// ---- HrdFixAgentDataCmd ----

namespace {
struct FixFlag {
  const char* shortName;
  const char* longName;
};
constexpr FixFlag kFixFlags[6] = {{"-snx", "-spinX"}, {"-sny", "-spinY"}, {"-snz", "-spinZ"},
                                  {"-mvx", "-moveX"}, {"-mvy", "-moveY"}, {"-mvz", "-moveZ"}};
}  // namespace

void* HrdFixAgentDataCmd::creator() {
  return new (std::nothrow) HrdFixAgentDataCmd;
}

MSyntax HrdFixAgentDataCmd::newSyntax() {
  MSyntax syntax;
  for (const FixFlag& flag : kFixFlags) syntax.addFlag(flag.shortName, flag.longName, MSyntax::kDouble);
  return syntax;
}

MStatus HrdFixAgentDataCmd::doIt(const MArgList& args) {
  MStatus status;
  MArgDatabase db(syntax(), args, &status);
  if (!status) return status;
  double values[6] = {0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 6; ++i) {
    if (db.isFlagSet(kFixFlags[i].shortName)) db.getFlagArgument(kFixFlags[i].shortName, 0, values[i]);
  }

  const MObject node = firstSelected();
  if (node.isNull() || !hasAttribute(node, "rootOrgData")) {
    refuseSelection("Please select an HrdAction node firstly.", false);
    return MS::kSuccess;
  }
  const int frames = frameCountOf(node);
  const MPlug pathPlug = plugOf(node, "rootOrgData");
  std::vector<float> path = readFloatArray(pathPlug, static_cast<size_t>(frames) * 6);
  fixRootPath(frames, values, values + 3, &path);
  writeFloats(pathPlug, path.data(), path.size());
  return MS::kSuccess;
}

// ---- HrdSetIKDataCmd ----

void* HrdSetIKDataCmd::creator() {
  return new (std::nothrow) HrdSetIKDataCmd;
}

MSyntax HrdSetIKDataCmd::newSyntax() {
  MSyntax syntax;
  syntax.addFlag("-om", "-optionMode", MSyntax::kLong);
  return syntax;
}

MStatus HrdSetIKDataCmd::doIt(const MArgList& args) {
  MStatus status;
  MArgDatabase db(syntax(), args, &status);
  if (!status) return status;
  int mode = 0;
  if (db.isFlagSet("-om")) db.getFlagArgument("-om", 0, mode);
  const short optionMode = static_cast<short>(mode);

  const MObject node = firstSelected();
  if (node.isNull() || !isAction(node) || optionMode != 0) return MS::kSuccess;
  if (writeIKChainData(node)) setResult(true);
  return MS::kSuccess;
}

bool writeIKChainData(const MObject& action) {
  const short chainIndex = plugShort(action, "ikid");
  if (chainIndex < 0) return false;
  const unsigned d = static_cast<unsigned>(chainIndex);
  const MString endName = plugOf(action, "ikName").elementByLogicalIndex(d).asString();
  const std::vector<std::string> names = boneNames(action);
  int endBone = -1;
  for (size_t k = 0; k < names.size() && endBone < 0; ++k) {
    if (names[k] == endName.asChar()) endBone = static_cast<int>(k);
  }
  if (endBone < 0) return false;

  const std::vector<float> parentValues = readFloatArray(plugOf(action, "parentIdList"), names.size());
  std::vector<int> parentIds(parentValues.begin(), parentValues.end());
  const short level = plugOf(action, "ikLevel").elementByLogicalIndex(d).asShort();
  IkChain chain;
  std::string problem;
  if (!buildIkChain(endBone, level, parentIds, &chain, &problem)) {
    MGlobal::displayError("Cannot bake the inverse-kinematics chain of " + endName + ": " +
                          MString(problem.c_str()) + ".");
    return false;
  }

  plugOf(action, "ikidl").elementByLogicalIndex(d).setValue(static_cast<short>(endBone));
  melPrint("** subtree inverse parse **", true);
  melPrint(endName, true);
  for (size_t k = 1; k < chain.bones.size(); ++k) melPrint(names[static_cast<size_t>(chain.bones[k])].c_str(), true);
  melPrint("** subtree parse done **", true);

  const size_t channelCount = names.size() * 6;
  for (int f = 0; f < frameCountOf(action); ++f) {
    const unsigned frame = static_cast<unsigned>(f);
    const std::vector<float> channels = readFloatArray(frameArray(action, "actionDataArray", frame), channelCount);
    MMatrix end, startInverse, start;
    bakeChainTransform(chain, channels, &end, &startInverse, &start);
    double t[3], r[3];
    decomposeRoot(end, t, r);
    const float goal[6] = {static_cast<float>(t[0]), static_cast<float>(t[1]), static_cast<float>(t[2]),
                           static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2])};
    writeFloats(frameArray(action, "ikDataRoot", frame), goal, 6, d * 6);
    const MPlug matrices = frameArray(action, "ikSMRoot", frame);
    MObject startInverseData = matrixData(startInverse);
    MObject startData = matrixData(start);
    matrices.elementByLogicalIndex(2 * d).setValue(startInverseData);
    matrices.elementByLogicalIndex(2 * d + 1).setValue(startData);
  }
  return true;
}

}  // namespace throng
