#pragma once
/// Function set over a particle shape ("particle", or the transform above one).
///
/// - A particle shape holds its particles' positions in its `position` attribute (vectorArray,
///   object space) and answers their number in `count`. Particles enter by emit() or by setting
///   `position`; this host does not move them (no dynamics solver runs), so they stay where they
///   were put.
/// - Each particle's radius is element i of `radiusPP` (doubleArray); a particle beyond that
///   array has the radius 1.
/// - Scene files store both arrays: a reopened scene has its particles back.

#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MVectorArray.h>

class MFnParticleSystem : public MFnDagNode {
 public:
  MFnParticleSystem() = default;
  explicit MFnParticleSystem(const MObject& object, MStatus* status = nullptr);
  explicit MFnParticleSystem(const MDagPath& path, MStatus* status = nullptr);
  MFn::Type type() const override { return MFn::kParticle; }
  /// Takes a particle shape, or the first particle shape under a transform; fails otherwise.
  MStatus setObject(const MObject& object) override;
  MStatus setObject(const MDagPath& path);

  /// Makes a transform "particle1" with an empty particle shape under it; answers the transform
  /// and attaches the function set to the shape.
  MObject create(MStatus* status = nullptr);

  /// Adds one particle, or one per point, at the end.
  MStatus emit(const MPoint& position);
  MStatus emit(const MPointArray& positions);

  /// The number of particles.
  unsigned int count() const;
  /// The particles' positions, in particle order (replaces `positions`).
  void position(MVectorArray& positions) const;
  /// The particles' radii, one per particle in particle order (replaces `radii`).
  void radius(MDoubleArray& radii) const;
};
