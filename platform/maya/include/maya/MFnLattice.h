#pragma once
/// Function set over a lattice: a "lattice" shape (by node or DAG path, or the transform above
/// one) or lattice data.
///
/// - A lattice is S x T x U points; point (s, t, u) is in the lattice's own space. A new lattice
///   is regular: its points evenly spaced from -0.5 to 0.5 on every axis (s along x, t along y,
///   u along z).
/// - Divisions are 2 to 1000 each (at most 1,000,000 points); other divisions fail with
///   kInvalidParameter and change nothing.
/// - point() answers a reference to the point itself: writing through it moves the point. On a
///   shape it moves the shape's own points, and what they feed sees the move at its next read
///   after another call of this function set (every call marks the shape's outputs out of date).

#include <maya/MFnDagNode.h>
#include <maya/MPoint.h>

#include <memory>

namespace mhost {
class LatticeData;
}

class MFnLattice : public MFnDagNode {
 public:
  MFnLattice() = default;
  explicit MFnLattice(const MObject& object, MStatus* status = nullptr);
  explicit MFnLattice(const MDagPath& path, MStatus* status = nullptr);
  MFn::Type type() const override { return MFn::kLattice; }
  MStatus setObject(const MObject& object) override;
  MStatus setObject(const MDagPath& path);

  /// Makes a regular lattice. parentOrOwner: null makes a transform and a "lattice" shape under it
  /// and answers the transform; a transform gets a new shape, which is answered; lattice data is
  /// filled and answered.
  MObject create(unsigned int sDiv, unsigned int tDiv, unsigned int uDiv,
                 const MObject& parentOrOwner = MObject::kNullObj, MStatus* status = nullptr);

  MStatus getDivisions(unsigned int& s, unsigned int& t, unsigned int& u) const;
  /// New divisions; the points become the regular lattice of them.
  MStatus setDivisions(unsigned int s, unsigned int t, unsigned int u);
  /// The points back to the regular lattice, scaled to sSize x tSize x uSize.
  MStatus reset(double sSize = 1.0, double tSize = 1.0, double uSize = 1.0);
  /// Point (s, t, u); fails (kInvalidParameter) outside the divisions and then answers a
  /// reference to a scratch point that belongs to no lattice.
  MPoint& point(unsigned int s, unsigned int t, unsigned int u, MStatus* status = nullptr);

 private:
  std::shared_ptr<mhost::LatticeData> editable();

  std::shared_ptr<mhost::LatticeData> edit_;  ///< the shape's own points being edited
  MPoint scratch_;
};
