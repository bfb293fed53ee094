// The thumb fix of action clips (case 19): each stored thumb rotation is read as yxz angles on the
// temp-space joint "fixorientationtempspace", and the rotation of that joint's local matrix, which
// holds its own joint orient and rotate axis, is stored back as xyz angles.

#include "editor/SimpleCommand.h"

#include "core/Numeric.h"
#include "core/ScriptPrint.h"
#include "motion/ActionNode.h"

#include <maya/MEulerRotation.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMatrixData.h>
#include <maya/MGlobal.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MMatrix.h>
#include <maya/MObjectArray.h>
#include <maya/MPlug.h>
#include <maya/MTransformationMatrix.h>

namespace throng {

const char* const kNoTempSpaceJointError = "no found fixorientationtempspace joint";
const char* const kNoLeftThumbError = "no found left thumb original agent";
const char* const kNoRightThumbError = "no found right thum original agent";

namespace {

constexpr const char* kThumbTempSpaceName = "fixorientationtempspace";
constexpr const char* kLeftThumbPrefix = "L_fngThumb01_skinJnt";
constexpr const char* kRightThumbPrefix = "R_fngThumb01_skinJnt";
constexpr int kThumbYxzOrder = 4;

bool thumbNameStartsWith(const MString& name, const char* prefix) {
  const MString p(prefix);
  return name.length() >= p.length() && name.substring(0, static_cast<int>(p.length()) - 1) == p;
}

// Puts the three stored angles (degrees) at `at` through the temp-space joint and writes back its
// local matrix's rotation as xyz angles.
void passThroughTempSpace(const MFnDependencyNode& temp, const MPlug& values, unsigned int at) {
  const char* axes[3] = {"rx", "ry", "rz"};
  for (unsigned int a = 0; a < 3; ++a) {
    const double degrees = values.elementByLogicalIndex(at + a).asFloat();
    temp.findPlug(axes[a], false).setValue(degrees * kDegreesToRadians);
  }
  temp.findPlug("rotateOrder", false).setValue(kThumbYxzOrder);
  MObject data = temp.findPlug("matrix", false).asMObject();
  const MMatrix local = MFnMatrixData(data).matrix();
  MEulerRotation rotation = MTransformationMatrix(local).eulerRotation();
  rotation.reorderIt(MEulerRotation::kXYZ);
  const double angles[3] = {rotation.x, rotation.y, rotation.z};
  for (unsigned int a = 0; a < 3; ++a)
    values.elementByLogicalIndex(at + a).setValue(static_cast<float>(angles[a] * kRadiansToDegrees));
}

}  // namespace

void fixThumbOrientation() {
  MObject temp, left, right;
  for (MItDependencyNodes it(MFn::kJoint); !it.isDone(); it.next()) {
    const MObject joint = it.thisNode();
    const MString name = MFnDependencyNode(joint).name();
    if (name == kThumbTempSpaceName) {
      temp = joint;
    } else if (thumbNameStartsWith(name, kLeftThumbPrefix)) {
      left = joint;
    } else if (thumbNameStartsWith(name, kRightThumbPrefix)) {
      right = joint;
    }
  }
  MObjectArray actions;
  for (MItDependencyNodes it(MFn::kInvalid); !it.isDone(); it.next())
    if (MFnDependencyNode(it.thisNode()).typeId() == HrdAction::id) actions.append(it.thisNode());

  if (temp.isNull()) return MGlobal::displayError(kNoTempSpaceJointError);
  if (left.isNull()) return MGlobal::displayError(kNoLeftThumbError);
  if (right.isNull()) return MGlobal::displayError(kNoRightThumbError);
  melPrint("select: ", false);
  printNodeName(left, true);
  melPrint("select: ", false);
  printNodeName(right, true);

  const MFnDependencyNode tempFn(temp);
  for (unsigned int a = 0; a < actions.length(); ++a) {
    const MFnDependencyNode action(actions[a]);
    const MPlug bones = action.findPlug("boneNameList", false);
    int leftIndex = -1, rightIndex = -1;
    for (unsigned int b = 0;; ++b) {
      const MString bone = bones.elementByLogicalIndex(b).asString();
      if (bone.length() < 2) break;
      if (thumbNameStartsWith(bone, kLeftThumbPrefix)) {
        leftIndex = static_cast<int>(b);
      } else if (thumbNameStartsWith(bone, kRightThumbPrefix)) {
        rightIndex = static_cast<int>(b);
      }
    }
    // An action without both thumbs has nothing the fix could put right.
    if (leftIndex < 0 || rightIndex < 0) continue;
    const short frames = action.findPlug("length", false).asShort();
    const MPlug data = action.findPlug("actionDataArray", false);
    for (short j = 0; j < frames; ++j) {
      const MPlug values = data.elementByLogicalIndex(static_cast<unsigned int>(j)).child(0);
      passThroughTempSpace(tempFn, values, static_cast<unsigned int>(6 * leftIndex + 3));
      passThroughTempSpace(tempFn, values, static_cast<unsigned int>(6 * rightIndex + 3));
    }
  }
}

}  // namespace throng
