#pragma once
/// Base class of the plug-in's locators: DAG shapes that draw themselves in the views.

#include <maya/M3dView.h>
#include <maya/MPxNode.h>

class MDagPath;
class MBoundingBox;

class MPxLocatorNode : public MPxNode {
 public:
  MPxLocatorNode();
  ~MPxLocatorNode() override;
  Type type() const override { return kLocatorNode; }

  /// Draws the locator with OpenGL into the view (the view's GL context is current).
  virtual void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
                    M3dView::DisplayStatus status);
  virtual bool isBounded() const;
  virtual MBoundingBox boundingBox() const;
  virtual bool isTransparent() const { return false; }
  virtual bool drawLast() const { return false; }
  virtual bool excludeAsLocator() const { return false; }

  static MObject underWorldObject;
  static MObject localPosition;
  static MObject localPositionX;
  static MObject localPositionY;
  static MObject localPositionZ;
  static MObject worldPosition;  ///< array; element 0 = localPosition x worldMatrix[0]
  static MObject worldPositionX;
  static MObject worldPositionY;
  static MObject worldPositionZ;
  static MObject localScale;
  static MObject localScaleX;
  static MObject localScaleY;
  static MObject localScaleZ;
  static MObject nodeBoundingBox;
  // The attributes of every DAG node (the same objects as MPxTransform's).
  static MObject visibility;
  static MObject intermediateObject;
  static MObject overrideEnabled;
  static MObject overrideVisibility;
  static MObject matrix;
  static MObject inverseMatrix;
  static MObject worldMatrix;
  static MObject worldInverseMatrix;
  static MObject parentMatrix;
  static MObject parentInverseMatrix;
};
