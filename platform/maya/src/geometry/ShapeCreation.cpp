// The node part of the geometry function sets' create: a new transform with its shape, or a new
// shape under a given transform.

#include <mayahost/Dag.h>
#include <mayahost/NodeClass.h>

#include "GeometryInternal.h"

namespace mhost {

MObject createShapeNode(const MObject& parent, const std::string& typeName, const std::string& shapeName,
                        const std::function<NodePtr()>& makeWhole, Node* (*shapeOf)(Node*),
                        const std::function<bool(Node*)>& fill, MObject* shape, MStatus* status) {
  auto fail = [&](MStatus why) {
    if (status) *status = why;
    return MObject();
  };
  if (parent.isNull()) {
    NodePtr top = makeWhole();
    Node* made = shapeOf(top.get());
    if (!made) return fail(MS::kFailure);
    *shape = mhost::objectHandle(made->shared_from_this());
    if (status) *status = MS::kSuccess;
    return mhost::objectHandle(top);
  }
  Node* owner = nodeOf(parent);
  NodeClass* cls = Registry::instance().findClass(typeName);
  if (!owner || !owner->hasFn(MFn::kTransform) || !cls) return fail(MS::kInvalidParameter);
  NodePtr made = createDagNode(cls, shapeName, owner);
  if (!made || !fill(made.get())) return fail(MS::kFailure);
  *shape = mhost::objectHandle(made);
  if (status) *status = MS::kSuccess;
  return *shape;
}

}  // namespace mhost
