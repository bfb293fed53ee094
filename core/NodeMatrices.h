#pragma once
/// Matrix and position queries on DAG nodes, in the host's conventions (row vectors, translation
/// in row 3). A node's path is its first DAG path. A node that is not in the DAG gives identity
/// matrices and zero positions. Main thread only: a dirty matrix is computed by the reader.

#include <maya/MDagPath.h>
#include <maya/MFloatMatrix.h>
#include <maya/MFloatPoint.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>

namespace throng {

/// The translation row of the node's world (inclusive) matrix, w = 1.
MFloatPoint worldPositionOf(const MObject& node);
/// The node's world (inclusive) matrix.
void worldMatrixOf(const MObject& node, MMatrix* matrix);
/// The world matrix of a shape under a plain transform (`MFn::kTransform`) worked out as the host
/// works it out, from the transform's local matrix and the world matrix of what lies above the
/// transform, so that the transform's and the shape's own world matrices, which a move of the
/// transform leaves to be evaluated, are not evaluated. Any other node (a transform, a shape under
/// a joint or a plug-in transform, a node not in the DAG) gives worldMatrixOf. Bit for bit the
/// matrix worldMatrixOf gives.
void composedWorldMatrixOf(const MObject& node, MMatrix* matrix);
/// The same, with the node's first DAG parent (`parent`, as parentOf gives it) known to the caller.
void composedWorldMatrixOf(const MObject& node, const MObject& parent, MMatrix* matrix);
/// The same as worldMatrixOf.
void inclusiveMatrixOf(const MObject& node, MMatrix* matrix);
/// The world matrix in floats.
void worldFloatMatrixOf(const MObject& node, MFloatMatrix* matrix);
/// The inverse of the matrix of everything above the node; with `ofParent`, of everything above
/// the node's parent.
void exclusiveInverseMatrixOf(const MObject& node, bool ofParent, MMatrix* matrix);
/// The local translation (transform space) of the node, or with `ofParent` of its first parent;
/// w = 1. Zero for a node that is no transform.
MFloatPoint translationOf(const MObject& node, bool ofParent);
/// The local transformation matrix of the node, or with `ofParent` of its first parent. A joint's
/// includes its orientation. The identity for a node that is no transform.
MMatrix localMatrixOf(const MObject& node, bool ofParent);
/// The inverse of localMatrixOf.
MMatrix inverseLocalMatrixOf(const MObject& node, bool ofParent);
/// The translation row of the path's world matrix.
void worldTranslationOfPath(const MDagPath& path, double translation[3]);
/// The Euler angles (radians, order xyz) of the path's world matrix.
void worldRotationOfPath(const MDagPath& path, double rotation[3]);
/// A sphere around the node: the centre of its object-space bounding box moved by the translation
/// of its world matrix (its rotation and scale are not applied), and the distance from the box's
/// centre to its maximum corner.
void boundingSphereOf(const MObject& node, double centre[3], float* radius);

}  // namespace throng
