#include <maya/MFnLattice.h>

#include <mayahost/Dag.h>
#include <mayahost/Geometry.h>
#include <mayahost/LatticeGeometry.h>
#include <mayahost/NodeClass.h>
#include <mayahost/StatusOut.h>

#include "GeometryInternal.h"

using mhost::LatticeData;
using mhost::LatticeGeometry;
using mhost::Node;

namespace {

bool validDivisions(unsigned int s, unsigned int t, unsigned int u) {
  const unsigned int most = LatticeGeometry::kMaxDivisions;
  return s <= most && t <= most && u <= most &&
         LatticeGeometry::validDivisions(static_cast<int>(s), static_cast<int>(t), static_cast<int>(u));
}

}  // namespace

MFnLattice::MFnLattice(const MObject& object, MStatus* status) {
  setStatus(status, setObject(object));
}

MFnLattice::MFnLattice(const MDagPath& path, MStatus* status) {
  setStatus(status, setObject(path));
}

MStatus MFnLattice::setObject(const MObject& object) {
  edit_.reset();
  if (mhost::latticeDataOf(object)) {
    object_ = object;
    return MS::kSuccess;
  }
  Node* shape = mhost::latticeShapeOf(mhost::nodeOf(object));
  if (!shape) {
    object_ = MObject();
    return MS::kInvalidParameter;
  }
  object_ = mhost::objectHandle(shape->shared_from_this());
  return MS::kSuccess;
}

MStatus MFnLattice::setObject(const MDagPath& path) {
  return setObject(path.node());
}

MObject MFnLattice::create(unsigned int sDiv, unsigned int tDiv, unsigned int uDiv, const MObject& parentOrOwner,
                           MStatus* status) {
  if (!validDivisions(sDiv, tDiv, uDiv)) {
    setStatus(status, MS::kInvalidParameter);
    return MObject();
  }
  const int s = static_cast<int>(sDiv), t = static_cast<int>(tDiv), u = static_cast<int>(uDiv);
  edit_.reset();
  if (LatticeData* data = mhost::latticeDataOf(parentOrOwner)) {
    data->writableGeometry() = LatticeGeometry::regular(s, t, u);
    object_ = parentOrOwner;
    setStatus(status, MS::kSuccess);
    return parentOrOwner;
  }
  return mhost::createShapeNode(
      parentOrOwner, "lattice", "latticeShape1", [&] { return mhost::makeLattice("", s, t, u); },
      mhost::latticeShapeOf,
      [&](Node* shape) { return static_cast<bool>(mhost::setLatticeGeometry(shape, LatticeGeometry::regular(s, t, u))); },
      &object_, status);
}

MStatus MFnLattice::getDivisions(unsigned int& s, unsigned int& t, unsigned int& u) const {
  const LatticeGeometry* g = nullptr;
  std::shared_ptr<LatticeData> out;
  if (LatticeData* data = mhost::latticeDataOf(object_)) {
    g = &data->geometry();
  } else {
    out = mhost::latticeOutput(mhost::nodeOf(object_));
    if (out) g = &out->geometry();
  }
  if (!g || g->empty()) return MS::kFailure;
  s = static_cast<unsigned int>(g->sDivisions());
  t = static_cast<unsigned int>(g->tDivisions());
  u = static_cast<unsigned int>(g->uDivisions());
  return MS::kSuccess;
}

MStatus MFnLattice::setDivisions(unsigned int s, unsigned int t, unsigned int u) {
  if (!validDivisions(s, t, u)) return MS::kInvalidParameter;
  edit_.reset();
  LatticeGeometry g = LatticeGeometry::regular(static_cast<int>(s), static_cast<int>(t), static_cast<int>(u));
  if (LatticeData* data = mhost::latticeDataOf(object_)) {
    data->writableGeometry() = g;
    return MS::kSuccess;
  }
  return mhost::setLatticeGeometry(mhost::nodeOf(object_), g);
}

MStatus MFnLattice::reset(double sSize, double tSize, double uSize) {
  unsigned int s = 0, t = 0, u = 0;
  MStatus st = getDivisions(s, t, u);
  if (!st) return st;
  LatticeGeometry g = LatticeGeometry::regular(static_cast<int>(s), static_cast<int>(t), static_cast<int>(u));
  for (MPoint& p : g.points()) p = MPoint(p.x * sSize, p.y * tSize, p.z * uSize);
  edit_.reset();
  if (LatticeData* data = mhost::latticeDataOf(object_)) {
    data->writableGeometry() = g;
    return MS::kSuccess;
  }
  return mhost::setLatticeGeometry(mhost::nodeOf(object_), g);
}

std::shared_ptr<LatticeData> MFnLattice::editable() {
  if (LatticeData* data = mhost::latticeDataOf(object_))
    return std::static_pointer_cast<LatticeData>(data->shared_from_this());
  Node* shape = mhost::nodeOf(object_);
  // Keep editing the shape's own points while they are still the ones this set put there.
  if (edit_) {
    const mhost::DataPtr held = mhost::readData(mhost::plugAt(shape, shape->findAttribute("latticeInput")));
    if (held.get() == edit_.get()) return edit_;
  }
  edit_ = mhost::editableLatticeInput(shape);
  return edit_;
}

MPoint& MFnLattice::point(unsigned int s, unsigned int t, unsigned int u, MStatus* status) {
  std::shared_ptr<LatticeData> data = editable();
  if (!data) {
    setStatus(status, MS::kFailure);
    return scratch_;
  }
  LatticeGeometry& g = data->writableGeometry();
  const unsigned int most = LatticeGeometry::kMaxDivisions;
  const long index = s > most || t > most || u > most
                         ? -1
                         : g.indexOf(static_cast<int>(s), static_cast<int>(t), static_cast<int>(u));
  if (index < 0) {
    setStatus(status, MS::kInvalidParameter);
    return scratch_;
  }
  if (!mhost::latticeDataOf(object_)) mhost::touchLattice(mhost::nodeOf(object_));
  setStatus(status, MS::kSuccess);
  return g.points()[static_cast<size_t>(index)];
}
