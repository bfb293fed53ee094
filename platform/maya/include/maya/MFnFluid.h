#pragma once
/// Function set over a fluid container: a "fluidShape" (by node or DAG path, or the transform
/// above one).
///
/// - A container is xRes x yRes x zRes cells (1 to 1024 each) filling a box of xDim x yDim x zDim
///   centred on the shape's origin, in the shape's own space (the resolutionW/H/D and
///   dimensionsW/H/D attributes).
/// - Velocity is kept on the cell faces, as the host keeps it: (xRes + 1) x yRes x zRes x
///   components, xRes x (yRes + 1) x zRes y components and xRes x yRes x (zRes + 1) z components,
///   the first index fastest (velocityGridSizes). getVelocity answers the three grids themselves:
///   writing through the pointers sets the velocity. A new container, and any change of the
///   resolution, holds still fluid (all 0). The grids live with the shape, not in scene files.
/// - getForceAtPoint: a point inside the container is dragged towards the fluid's velocity there:
///   force = mass x (fluid velocity - point velocity), the fluid velocity being, per component, the
///   mean of the two faces of the cell that holds the point, carried into world space by the
///   shape's world matrix. A point outside the container feels nothing. Queries only read and are
///   safe from several threads at once while nothing changes the fluid.

#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MPointArray.h>
#include <maya/MVectorArray.h>

class MFnFluid : public MFnDagNode {
 public:
  MFnFluid() = default;
  explicit MFnFluid(const MObject& object, MStatus* ReturnStatus = nullptr);
  explicit MFnFluid(const MDagPath& object, MStatus* ret = nullptr);
  MFn::Type type() const override { return MFn::kFluid; }
  /// Fails (kInvalidParameter) for anything but a fluid shape or a transform above one.
  MStatus setObject(const MObject& object) override;
  MStatus setObject(const MDagPath& path);

  /// Makes a container. parent: null makes a transform and a "fluidShape" under it and answers
  /// the transform; a transform gets a new shape, which is answered. Fails (kInvalidParameter,
  /// nothing made) for a resolution outside 1 to 1024 or a dimension that is not positive.
  MObject create3D(unsigned int xRes, unsigned int yRes, unsigned int zRes, double xDim, double yDim, double zDim,
                   MObject parent = MObject::kNullObj, MStatus* ReturnStatus = nullptr);

  MStatus getResolution(unsigned int& xRes, unsigned int& yRes, unsigned int& zRes) const;
  MStatus getDimensions(double& xDim, double& yDim, double& zDim) const;
  /// The number of cells.
  unsigned int gridSize(MStatus* ReturnStatus = nullptr) const;
  MStatus velocityGridSizes(int& xsize, int& ysize, int& zsize) const;
  /// The face velocity grids themselves (see velocityGridSizes).
  MStatus getVelocity(float*& Xvel, float*& Yvel, float*& Zvel);

  /// The force on each point (world space), into `force` (resized to the point count). Fails
  /// (kInvalidParameter, force untouched) when velocity or mass has another count than point, or
  /// (kFailure) without a fluid.
  MStatus getForceAtPoint(const MPointArray& point, const MVectorArray& velocity, const MDoubleArray& mass,
                          MVectorArray& force, double deltaTime = 1.0 / 24.0);
  MStatus getForceAtPoint(const MVectorArray& point, const MVectorArray& velocity, const MDoubleArray& mass,
                          MVectorArray& force, double deltaTime = 1.0 / 24.0);
};
