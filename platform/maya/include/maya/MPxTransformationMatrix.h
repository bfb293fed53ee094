#pragma once
/// The matrix class of plug-in transform node types.

class MPxTransformationMatrix {
 public:
  MPxTransformationMatrix();
  virtual ~MPxTransformationMatrix();
};
