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

  // The attributes of every transform (radians for angles, centimetres for distances).
  static MObject translate;
  static MObject translateX;
  static MObject translateY;
  static MObject translateZ;
  static MObject rotate;
  static MObject rotateX;
  static MObject rotateY;
  static MObject rotateZ;
  static MObject rotateOrder;  ///< enum 0 xyz … 5 zyx
  static MObject scale;
  static MObject scaleX;
  static MObject scaleY;
  static MObject scaleZ;
  static MObject shear;  ///< children shearXY, shearXZ, shearYZ
  static MObject shearXY;
  static MObject shearXZ;
  static MObject shearYZ;
  static MObject rotateAxis;  ///< the rotate orientation, Euler angles in xyz order
  static MObject rotateAxisX;
  static MObject rotateAxisY;
  static MObject rotateAxisZ;
  static MObject rotatePivot;
  static MObject rotatePivotX;
  static MObject rotatePivotY;
  static MObject rotatePivotZ;
  static MObject rotatePivotTranslate;
  static MObject rotatePivotTranslateX;
  static MObject rotatePivotTranslateY;
  static MObject rotatePivotTranslateZ;
  static MObject scalePivot;
  static MObject scalePivotX;
  static MObject scalePivotY;
  static MObject scalePivotZ;
  static MObject scalePivotTranslate;
  static MObject scalePivotTranslateX;
  static MObject scalePivotTranslateY;
  static MObject scalePivotTranslateZ;
  static MObject displayHandle;
  // The attributes of every DAG node.
  static MObject visibility;
  static MObject intermediateObject;
  static MObject overrideEnabled;
  static MObject overrideVisibility;
  static MObject matrix;  ///< local matrix, computed from the attributes above
  static MObject inverseMatrix;
  static MObject worldMatrix;  ///< array; element 0 = matrix x parentMatrix[0]
  static MObject worldInverseMatrix;
  static MObject parentMatrix;  ///< array; element 0 = the DAG parent's worldMatrix[0]
  static MObject parentInverseMatrix;

 protected:
  MPxTransformationMatrix* baseTransformationMatrix = nullptr;
};
