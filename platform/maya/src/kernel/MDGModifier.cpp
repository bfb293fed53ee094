/*
 * Records dependency graph edits as closures and runs them in queue order when doIt() is called.
 * The edit methods capture their arguments by value, so the caller's objects may go away before
 * the run. Node creation is the exception: it happens at once, because the caller needs the new
 * object to queue further edits on it. A success status from a queueing method therefore means
 * only that the edit was accepted, and its real outcome comes from doIt().
 */
#include <maya/MDGModifier.h>

#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <mayahost/Access.h>
#include <mayahost/Scene.h>
#include <mayahost/Strings.h>

using mhost::Scene;

MObject MDGModifier::createNode(const MTypeId& typeId, MStatus* status) {
  // Nothing is queued here: the node exists as soon as this returns, whether or not doIt() is ever
  // called.
  MFnDependencyNode fn;
  return fn.create(typeId, status);
}

MObject MDGModifier::createNode(const MString& type, MStatus* status) {
  MFnDependencyNode fn;
  return fn.create(type, status);
}

MStatus MDGModifier::deleteNode(const MObject& node) {
  if (!mhost::nodeOf(node)) return MS::kInvalidParameter;
  queue([node] {
    // Looked up again at run time, since an earlier queued edit may have deleted the node after
    // the check above.
    mhost::Node* n = mhost::nodeOf(node);
    return n ? Scene::current().deleteNode(n) : MStatus(MS::kFailure);
  });
  return MS::kSuccess;
}

MStatus MDGModifier::renameNode(const MObject& node, const MString& newName) {
  if (!mhost::nodeOf(node)) return MS::kInvalidParameter;
  queue([node, newName] {
    mhost::Node* n = mhost::nodeOf(node);
    return n ? Scene::current().renameNode(n, mhost::str(newName)) : MStatus(MS::kFailure);
  });
  return MS::kSuccess;
}

MStatus MDGModifier::connect(const MPlug& source, const MPlug& destination) {
  if (source.isNull() || destination.isNull()) return MS::kInvalidParameter;
  queue([source, destination] {
    // Checked a second time because edits that ran before this one can invalidate either end. The
    // explicit MStatus gives both returns of the lambda the same type.
    if (source.isNull() || destination.isNull()) return MStatus(MS::kFailure);
    return Scene::current().connect(mhost::plugRefOf(source), mhost::plugRefOf(destination));
  });
  return MS::kSuccess;
}

MStatus MDGModifier::connect(const MObject& sourceNode, const MObject& sourceAttr, const MObject& destNode,
                             const MObject& destAttr) {
  // Building plugs from the node and attribute pairs lets the plug overload do the null checks and
  // the queueing.
  return connect(MPlug(sourceNode, sourceAttr), MPlug(destNode, destAttr));
}

MStatus MDGModifier::disconnect(const MPlug& source, const MPlug& destination) {
  if (source.isNull() || destination.isNull()) return MS::kInvalidParameter;
  queue([source, destination] {
    if (source.isNull() || destination.isNull()) return MStatus(MS::kFailure);
    return Scene::current().disconnect(mhost::plugRefOf(source), mhost::plugRefOf(destination));
  });
  return MS::kSuccess;
}

MStatus MDGModifier::disconnect(const MObject& sourceNode, const MObject& sourceAttr, const MObject& destNode,
                                const MObject& destAttr) {
  return disconnect(MPlug(sourceNode, sourceAttr), MPlug(destNode, destAttr));
}

MStatus MDGModifier::addAttribute(const MObject& node, const MObject& attribute) {
  if (!mhost::nodeOf(node) || !mhost::attributeOf(attribute)) return MS::kInvalidParameter;
  // The function set is attached when the edit runs, so it works on the node as earlier edits left
  // it.
  queue([node, attribute] { return MFnDependencyNode(node).addAttribute(attribute); });
  return MS::kSuccess;
}

MStatus MDGModifier::removeAttribute(const MObject& node, const MObject& attribute) {
  if (!mhost::nodeOf(node) || !mhost::attributeOf(attribute)) return MS::kInvalidParameter;
  queue([node, attribute] { return MFnDependencyNode(node).removeAttribute(attribute); });
  return MS::kSuccess;
}

MStatus MDGModifier::newPlugValueBool(const MPlug& plug, bool value) {
  // No check is made up front for plug values, so a bad plug shows up only in the status of
  // doIt(). Captures are const inside this lambda, and the temporary copy gives a plug that can be
  // modified.
  queue([plug, value] { return MPlug(plug).setValue(value); });
  return MS::kSuccess;
}

MStatus MDGModifier::newPlugValueInt(const MPlug& plug, int value) {
  queue([plug, value] { return MPlug(plug).setValue(value); });
  return MS::kSuccess;
}

MStatus MDGModifier::newPlugValueShort(const MPlug& plug, short value) {
  queue([plug, value] { return MPlug(plug).setValue(value); });
  return MS::kSuccess;
}

MStatus MDGModifier::newPlugValueFloat(const MPlug& plug, float value) {
  queue([plug, value] { return MPlug(plug).setValue(value); });
  return MS::kSuccess;
}

MStatus MDGModifier::newPlugValueDouble(const MPlug& plug, double value) {
  queue([plug, value] { return MPlug(plug).setValue(value); });
  return MS::kSuccess;
}

MStatus MDGModifier::newPlugValueString(const MPlug& plug, const MString& value) {
  queue([plug, value] { return MPlug(plug).setValue(value); });
  return MS::kSuccess;
}

MStatus MDGModifier::newPlugValue(const MPlug& plug, const MObject& value) {
  queue([plug, value] { return MPlug(plug).setMObject(value); });
  return MS::kSuccess;
}

MStatus MDGModifier::commandToExecute(const MString& command) {
  // The command takes its place among the other edits, so it sees the scene as changed by those
  // queued before it.
  queue([command] { return MGlobal::executeCommand(command); });
  return MS::kSuccess;
}

MStatus MDGModifier::pythonCommandToExecute(const MString& command) {
  queue([command] { return MGlobal::executePythonCommand(command); });
  return MS::kSuccess;
}

MStatus MDGModifier::doIt() {
  std::vector<std::function<MStatus()>> ops;
  // Emptying the member list first means a second doIt() does not repeat these edits, and anything
  // queued while they run waits for the next call.
  ops.swap(operations_);
  MStatus result = MS::kSuccess;
  for (auto& op : ops) {
    MStatus s = op();
    // A failure does not stop the run; only the first one is kept. If four edits return success,
    // kFailure, success and kInvalidParameter, all four run and the result is kFailure.
    if (!s && result) result = s;
  }
  return result;
}
