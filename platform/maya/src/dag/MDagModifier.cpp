/*
 * Edits the DAG either at once or through a queued step. Both createNode forms go straight to a
 * temporary MFnDagNode, while reparentNode checks its handles first and then passes queue a
 * closure that does the move.
 */
#include <maya/MDagModifier.h>

#include <maya/MFnDagNode.h>
#include <mayahost/Dag.h>

MObject MDagModifier::createNode(const MTypeId& typeId, const MObject& parent, MStatus* status) {
  MFnDagNode fn;
  return fn.create(typeId, parent, status);
}

MObject MDagModifier::createNode(const MString& type, const MObject& parent, MStatus* status) {
  MFnDagNode fn;
  return fn.create(type, parent, status);
}

MStatus MDagModifier::reparentNode(const MObject& node, const MObject& newParent) {
  mhost::Node* n = mhost::nodeOf(node);
  if (!mhost::isDagNode(n) || mhost::isWorld(n)) return MS::kInvalidParameter;
  if (!newParent.isNull() && !mhost::isDagNode(mhost::nodeOf(newParent))) return MS::kInvalidParameter;
  queue([node, newParent] {
    // The handles are resolved again here because a node that was valid when queued may be gone
    // when the closure runs. A null newParent is still legal and reaches reparent as a null
    // parent.
    mhost::Node* child = mhost::nodeOf(node);
    mhost::Node* parent = mhost::nodeOf(newParent);
    if (!child || (!newParent.isNull() && !parent)) return MStatus(MS::kFailure);
    return mhost::reparent(child, parent);
  });
  return MS::kSuccess;
}
