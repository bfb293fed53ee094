#pragma once
/// Base class of the plug-in's transform node types. Each type is registered with a creator of
/// its transformation-matrix class, which the host makes for every node.

#include <maya/MPxNode.h>

class MPxTransformationMatrix;

class MPxTransform : public MPxNode {
 public:
  MPxTransform();
  explicit MPxTransform(MPxTransformationMatrix* matrix);
  ~MPxTransform() override;
  Type type() const override { return kTransformNode; }

  /// The node's transformation-matrix object (owned by the node).
  MPxTransformationMatrix* transformationMatrixPtr() const { return baseTransformationMatrix; }
  /// Gives the node its matrix object (the host calls this right after the creator).
  void adoptTransformationMatrix(MPxTransformationMatrix* matrix);

  static MObject translate;
  static MObject translateX;
  static MObject translateY;
  static MObject translateZ;
  static MObject rotate;
  static MObject rotateX;
  static MObject rotateY;
  static MObject rotateZ;
  static MObject rotateOrder;
  static MObject scale;
  static MObject scaleX;
  static MObject scaleY;
  static MObject scaleZ;
  static MObject visibility;
  static MObject matrix;
  static MObject worldMatrix;
  static MObject parentMatrix;

 protected:
  MPxTransformationMatrix* baseTransformationMatrix = nullptr;
};
