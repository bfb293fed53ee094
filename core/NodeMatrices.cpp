/*
 * Answers matrix, position and bounds queries by resolving a node to a DAG path or a transform
 * function set and copying the numbers out. Most world-space queries go through worldMatrix, which
 * turns a missing path into the identity, so the callers need no check of their own. The local
 * queries first choose between the node and its parent, then require a transform.
 * composedWorldMatrixOf instead multiplies the world matrix from the parts above the shape.
 */
#include "core/NodeMatrices.h"

#include "core/HostMath.h"
#include "core/SceneGraph.h"

#include <maya/MBoundingBox.h>
#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnTransform.h>
#include <maya/MPoint.h>
#include <maya/MTransformationMatrix.h>

namespace throng {
namespace {

MDagPath pathOf(const MObject& node) {
  MDagPath path;
  // For a null or non-DAG node the path stays as constructed, which is invalid; callers test
  // isValid() before they ask it for a matrix.
  if (!node.isNull() && node.hasFn(MFn::kDagNode)) MDagPath::getAPathTo(node, path);
  return path;
}

MMatrix worldMatrix(const MObject& node) {
  const MDagPath path = pathOf(node);
  return path.isValid() ? path.inclusiveMatrix() : MMatrix();
}

/// The node itself, or its first parent.
MObject nodeOrParent(const MObject& node, bool ofParent) {
  return ofParent ? parentOf(node) : node;
}

}  // namespace

MFloatPoint worldPositionOf(const MObject& node) {
  const MMatrix m = worldMatrix(node);
  return MFloatPoint(static_cast<float>(m(3, 0)), static_cast<float>(m(3, 1)), static_cast<float>(m(3, 2)));
}

void worldMatrixOf(const MObject& node, MMatrix* matrix) {
  *matrix = worldMatrix(node);
}

void composedWorldMatrixOf(const MObject& node, MMatrix* matrix) {
  composedWorldMatrixOf(node, parentOf(node), matrix);
}

void composedWorldMatrixOf(const MObject& node, const MObject& transform, MMatrix* matrix) {
  // apiType() must match exactly, because hasFn() would also accept joints and other derived
  // transforms. A node that is itself a transform has a local matrix of its own, which the product
  // below leaves out, so it takes the direct way too.
  if (transform.isNull() || transform.apiType() != MFn::kTransform || node.hasFn(MFn::kTransform)) {
    *matrix = worldMatrix(node);
    return;
  }
  // The host's products in its order: the shape's own matrix (the identity), times the transform's
  // local matrix times its parent's world matrix (the identity under the world).
  const MObject above = parentOf(transform);
  const MMatrix aboveWorld = above.isNull() || above.hasFn(MFn::kWorld) ? MMatrix() : worldMatrix(above);
  // This reads the transform's own settings, not its world matrix, so that matrix stays
  // unevaluated.
  const MMatrix local = MFnTransform(transform).transformation().asMatrix();
  *matrix = MMatrix() * (local * aboveWorld);
}

void inclusiveMatrixOf(const MObject& node, MMatrix* matrix) {
  *matrix = worldMatrix(node);
}

void worldFloatMatrixOf(const MObject& node, MFloatMatrix* matrix) {
  *matrix = matrixToFloatMatrix(worldMatrix(node));
}

void exclusiveInverseMatrixOf(const MObject& node, bool ofParent, MMatrix* matrix) {
  MDagPath path = pathOf(node);
  // Dropping the last node makes the exclusive matrix start one level higher: for c in a|b|c the
  // result is the inverse of a's world matrix instead of b's.
  if (ofParent && path.isValid()) path.pop(1);
  *matrix = path.isValid() ? path.exclusiveMatrixInverse() : MMatrix();
}

MFloatPoint translationOf(const MObject& node, bool ofParent) {
  const MObject target = nodeOrParent(node, ofParent);
  // hasFn() accepts joints as well as plain transforms; a shape passes only through its parent,
  // with `ofParent` set.
  if (target.isNull() || !target.hasFn(MFn::kTransform)) return MFloatPoint(0.0f, 0.0f, 0.0f);
  const MVector t = MFnTransform(target).getTranslation(MSpace::kTransform);
  return MFloatPoint(static_cast<float>(t.x), static_cast<float>(t.y), static_cast<float>(t.z));
}

MMatrix localMatrixOf(const MObject& node, bool ofParent) {
  const MObject target = nodeOrParent(node, ofParent);
  if (target.isNull() || !target.hasFn(MFn::kTransform)) return MMatrix();
  return MFnTransform(target).transformation().asMatrix();
}

MMatrix inverseLocalMatrixOf(const MObject& node, bool ofParent) {
  // A node that is no transform gives the identity here too, since the identity is its own
  // inverse.
  return localMatrixOf(node, ofParent).inverse();
}

void worldTranslationOfPath(const MDagPath& path, double translation[3]) {
  const MMatrix m = path.isValid() ? path.inclusiveMatrix() : MMatrix();
  for (int i = 0; i < 3; ++i) translation[i] = m(3, i);
}

void worldRotationOfPath(const MDagPath& path, double rotation[3]) {
  // MTransformationMatrix separates scale and shear from the rotation, so a scaled matrix still
  // yields usable angles.
  const MTransformationMatrix transform(path.isValid() ? path.inclusiveMatrix() : MMatrix());
  MTransformationMatrix::RotationOrder order = MTransformationMatrix::kXYZ;
  transform.getRotation(rotation, order);
}

// A default box has both corners at the origin, so a node outside the DAG gives a zero centre and
// radius 0. A box from (0, 0, 0) to (2, 2, 2) on a node translated by (10, 0, 0) gives centre (11,
// 1, 1) and a radius of about 1.73.
void boundingSphereOf(const MObject& node, double centre[3], float* radius) {
  MBoundingBox box;
  if (!node.isNull() && node.hasFn(MFn::kDagNode)) box = MFnDagNode(node).boundingBox();
  const MPoint middle = box.center();
  const MMatrix m = worldMatrix(node);
  centre[0] = middle.x + m(3, 0);
  centre[1] = middle.y + m(3, 1);
  centre[2] = middle.z + m(3, 2);
  *radius = static_cast<float>(middle.distanceTo(box.max()));
}

}  // namespace throng
