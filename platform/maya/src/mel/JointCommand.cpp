// The host's joint command: makes a joint below the selected joint (or at the top of the scene
// when no joint is selected), feeds the parent's scale into its inverse scale and selects it, so
// that successive calls build a chain.
//   -n/-name, -p/-position x y z (world space, or with -r/-relative the joint's own translate;
//   -a/-absolute is the default), -o/-orientation x y z (the joint orient, in the UI angle unit),
//   -roo/-rotationOrder xyz|yzx|zxy|xzy|yxz|zyx. Answers the new joint's name.

#include "HostCommandSupport.h"

#include <maya/MAngle.h>
#include <maya/MDGModifier.h>
#include <maya/MDistance.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnIkJoint.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MSelectionList.h>
#include <mayahost/Dag.h>
#include <mayahost/NodeClass.h>
#include <mayahost/Scene.h>
#include <mayahost/Selection.h>
#include <mayahost/Strings.h>

namespace mhost {
namespace {

const char* const kRotationOrders[] = {"xyz", "yzx", "zxy", "xzy", "yxz", "zyx"};

MSyntax jointSyntax() {
  MSyntax s;
  s.addFlag("-n", "-name", MSyntax::kString);
  s.addFlag("-p", "-position", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
  s.addFlag("-a", "-absolute");
  s.addFlag("-r", "-relative");
  s.addFlag("-o", "-orientation", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
  s.addFlag("-roo", "-rotationOrder", MSyntax::kString);
  return s;
}

void triple(const MArgDatabase& db, const char* flag, double out[3]) {
  for (unsigned k = 0; k < 3; ++k) db.getFlagArgument(flag, k, out[k]);
}

// The first selected node when it is a joint: the new joint's parent.
Node* selectedJoint() {
  const MSelectionList selection = activeSelection();
  MObject first;
  if (selection.length() == 0 || !selection.getDependNode(0, first)) return nullptr;
  return first.hasFn(MFn::kJoint) ? nodeOf(first) : nullptr;
}

void jointCommand(const MArgDatabase& db, ScriptResult* out) {
  if (db.isFlagSet("-a") && db.isFlagSet("-r")) throw CommandError("joint: -absolute and -relative exclude each other.");
  int order = 0;
  if (db.isFlagSet("-roo")) {
    MString text;
    db.getFlagArgument("-roo", 0, text);
    order = -1;
    for (int k = 0; k < 6; ++k) {
      if (mhost::str(text) == kRotationOrders[k]) order = k;
    }
    if (order < 0) throw CommandError("joint: Invalid rotation order: " + mhost::str(text));
  }

  MString name;
  if (db.isFlagSet("-n")) db.getFlagArgument("-n", 0, name);
  Node* parent = selectedJoint();
  MStatus status;
  NodePtr joint = createDagNode(Registry::instance().findClass("joint"),
                                name.length() ? mhost::str(name) : std::string("joint1"), parent, &status);
  if (!joint) throw CommandError("joint: Cannot create the joint.");
  const MObject object = mhost::objectHandle(joint);
  MFnIkJoint fn(object);
  if (parent) {
    // The parent's scale is undone below it, as for every joint the host chains.
    MDGModifier modifier;
    const MObject parentObject = mhost::objectHandle(parent->shared_from_this());
    modifier.connect(MFnDependencyNode(parentObject).findPlug("scale", false),
                     MFnDependencyNode(object).findPlug("inverseScale", false));
    if (!modifier.doIt()) throw CommandError("joint: Cannot connect the parent's scale.");
  }

  MFnDependencyNode(object).findPlug("rotateOrder", false).setValue(static_cast<short>(order));
  if (db.isFlagSet("-o")) {
    double o[3];
    triple(db, "-o", o);
    for (double& v : o) v = MAngle(v, MAngle::uiUnit()).asRadians();
    fn.setOrientation(MEulerRotation(o[0], o[1], o[2], MEulerRotation::kXYZ));
  }
  if (db.isFlagSet("-p")) {
    double p[3];
    triple(db, "-p", p);
    for (double& v : p) v = MDistance(v, MDistance::uiUnit()).asCentimeters();
    MPoint position(p[0], p[1], p[2]);
    // A joint's translate is applied after everything else of its matrix, so a world position
    // becomes its translate through the parent's world matrix alone.
    if (!db.isFlagSet("-r") && parent) position = position * worldMatrixOf(parent).inverse();
    fn.setTranslation(MVector(position.x, position.y, position.z), MSpace::kTransform);
  }

  MSelectionList list;
  list.add(object);
  setActiveSelection(list);
  out->setString(joint->name());
}

const bool registeredJointCommand = [] {
  addHostCommand("joint", jointSyntax, jointCommand);
  return true;
}();

}  // namespace
}  // namespace mhost
