#pragma once
/// Lattices as the host keeps them: a box of S x T x U points, and the "lattice" shape that shows
/// one.
///
/// - Points are held with u changing fastest, then t, then s: index = (s * T + t) * U + u.
/// - The regular lattice of some divisions spans -0.5 to 0.5 on every axis, s along x, t along y
///   and u along z, with its points evenly spaced.
/// - Divisions are 2 to 1000 on each axis and at most 1,000,000 points in all.
/// - A "lattice" shape's own points sit in `latticeInput`; `latticeOutput` is them while their
///   divisions match `sDivisions`, `tDivisions` and `uDivisions`, otherwise the regular lattice of
///   those divisions (so changing the divisions resets the shape); `worldLattice[0]` is the output
///   placed by the shape's world matrix.
/// - Every query is const and keeps no cache: safe from many threads at once.

#include <maya/MBoundingBox.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <mayahost/Node.h>
#include <mayahost/Value.h>

#include <memory>
#include <string>
#include <vector>

namespace mhost {

class LatticeGeometry {
 public:
  static constexpr int kMinDivisions = 2;
  static constexpr int kMaxDivisions = 1000;
  static constexpr long kMaxPoints = 1000000;

  /// True when the three divisions make a lattice this layer keeps.
  static bool validDivisions(int s, int t, int u);
  /// The regular lattice of the divisions; an empty lattice when they are not valid.
  static LatticeGeometry regular(int s, int t, int u);

  /// Takes divisions and points (S x T x U of them, in the order above); on bad input says why in
  /// *error and changes nothing.
  bool set(int s, int t, int u, const std::vector<MPoint>& points, std::string* error);

  bool empty() const { return points_.empty(); }
  int sDivisions() const { return s_; }
  int tDivisions() const { return t_; }
  int uDivisions() const { return u_; }
  bool hasDivisions(int s, int t, int u) const { return s == s_ && t == t_ && u == u_ && !empty(); }
  /// The index of point (s, t, u); -1 outside the divisions.
  long indexOf(int s, int t, int u) const;
  const std::vector<MPoint>& points() const { return points_; }
  std::vector<MPoint>& points() { return points_; }
  MBoundingBox bounds() const;
  bool sameAs(const LatticeGeometry& other) const;

 private:
  int s_ = 0, t_ = 0, u_ = 0;
  std::vector<MPoint> points_;
};

using LatticeGeometryPtr = std::shared_ptr<LatticeGeometry>;

/// Lattice data on plugs (latticeInput, latticeOutput, worldLattice[0]): the lattice, shared
/// between data objects until one changes it, and the matrix that places it in the world.
class LatticeData : public Data {
 public:
  LatticeData();
  explicit LatticeData(LatticeGeometryPtr geometry, const MMatrix& matrix = MMatrix());
  MFn::Type apiType() const override { return MFn::kLatticeData; }
  int dataType() const override;
  std::shared_ptr<Data> clone() const override;
  bool equals(const Data& other) const override;

  const LatticeGeometry& geometry() const { return *geometry_; }
  const LatticeGeometryPtr& sharedGeometry() const { return geometry_; }
  /// The lattice, copied first when another data object shares it.
  LatticeGeometry& writableGeometry();

  MMatrix matrix;

 private:
  LatticeGeometryPtr geometry_;
};

/// The lattice data behind an object, or null.
LatticeData* latticeDataOf(const MObject& object);

/// The lattice shape at or directly below `node`, or null.
Node* latticeShapeOf(Node* node);
/// The lattice a shape shows (its latticeOutput, computed when dirty), or null.
std::shared_ptr<LatticeData> latticeOutput(Node* shape);
/// The data of the shape's own points (latticeInput) with the shape's current divisions, put
/// there first (from the current output) when it holds none or other divisions. Writes to its
/// geometry change the shape's points; call touchLattice afterwards so that readers see them.
std::shared_ptr<LatticeData> editableLatticeInput(Node* shape);
/// Marks what the shape's own points feed as out of date.
void touchLattice(Node* shape);
/// Gives a lattice shape these divisions and points.
MStatus setLatticeGeometry(Node* shape, const LatticeGeometry& geometry);
/// A transform ("ffd1Lattice" …, or `name`) with a "lattice" shape of the regular lattice of these
/// divisions; answers the transform, or null when the divisions are not valid.
NodePtr makeLattice(const std::string& name, int s, int t, int u);

/// The data of the setAttr words that follow -type "lattice": s t u count x y z … (what the scene
/// writer puts out); null with a reason in *error for bad words.
DataPtr latticeDataFromWords(const std::vector<std::string>& words, std::string* error);

}  // namespace mhost
