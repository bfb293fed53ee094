#pragma once
/// A point found on a mesh by MMeshIntersector: its position, shading normal, face and triangle.

#include <maya/MFloatPoint.h>
#include <maya/MFloatVector.h>
#include <maya/MStatus.h>

class MPointOnMesh {
 public:
  MPointOnMesh() = default;
  MFloatPoint& getPoint() { return point_; }
  MFloatVector& getNormal() { return normal_; }
  /// Barycentric coordinates of the point in its triangle (of the second and third corners).
  void getBarycentricCoords(float& u, float& v) const {
    u = bary1_;
    v = bary2_;
  }
  int faceIndex() const { return face_; }
  /// The triangle within the face.
  int triangleIndex() const { return triangle_; }

 private:
  friend class MMeshIntersector;
  MFloatPoint point_;
  MFloatVector normal_;
  int face_ = -1;
  int triangle_ = -1;
  float bary1_ = 0.0f;
  float bary2_ = 0.0f;
};
