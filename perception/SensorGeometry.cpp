#include "perception/SensorGeometry.h"

#include "agent/SimulationContext.h"
#include "core/HostMath.h"
#include "perception/NeighbourSearch.h"

#include <cmath>

namespace throng {

namespace {
const MFloatVector kForward(0.0f, 0.0f, 1.0f);
}  // namespace

namespace {
// Straight ahead stays +0, so that a substituted value reads "0.000", not "-0.000".
float negativeUnless(bool positive, float angle) {
  return positive || angle == 0.0f ? angle : -angle;
}
}  // namespace

namespace {
// The angle between (side, forward) in a plane and the forward axis, as MFloatVector::angle gives
// it (atan2 of the cross product's length and the dot product, in double precision): for finite
// single-precision coordinates the cross product's length is |side| exactly (its square is exact
// in double precision) and the dot product is forward, so atan2 needs neither worked out.
float angleFromForward(float side, float forward, const MFloatVector& inPlane) {
  if (!std::isfinite(side) || !std::isfinite(forward)) return inPlane.angle(kForward);
  const double across = std::fabs(static_cast<double>(side));
  const double ahead = forward;
  if (across == 0.0 && ahead == 0.0) return 0.0f;
  return static_cast<float>(std::atan2(across, ahead));
}
}  // namespace

float signedAzimuth(const MFloatVector& local) {
  return negativeUnless(local.x > 0.0f,
                        angleFromForward(local.x, local.z, MFloatVector(local.x, 0.0f, local.z)));
}

float signedElevation(const MFloatVector& local) {
  return negativeUnless(local.y > 0.0f,
                        angleFromForward(local.y, local.z, MFloatVector(0.0f, local.y, local.z)));
}

MFloatPoint pointInFrame(const MFloatPoint& point, const MFloatMatrix& toFrame) {
  return point * toFrame;
}

MFloatVector directionInFrame(const MFloatVector& direction, const MFloatMatrix& toFrame) {
  return direction * toFrame;
}

bool sameSpace(const MObject& a, const MObject& b) {
  return (a.isNull() && b.isNull()) || a == b;
}

const MObject& objectAt(const MObjectArray& objects, size_t i) {
  static const MObject kNull;
  return i < objects.length() ? objects[static_cast<unsigned int>(i)] : kNull;
}

MFloatMatrix agentInverseFloatMatrix(const SimulationContext& context, size_t agent) {
  if (agent >= context.agentInverseMatrices.length()) return MFloatMatrix();
  return matrixToFloatMatrix(context.agentInverseMatrices[static_cast<unsigned int>(agent)]);
}

std::vector<int32_t> heardNeighbours(const SimulationContext& context, size_t listener) {
  std::vector<int32_t> heard;
  heardNeighbours(context, listener, &heard);
  return heard;
}

void heardNeighbours(const SimulationContext& context, size_t listener, std::vector<int32_t>* heard) {
  heard->clear();
  const NeighbourLists& lists = context.agentNeighbours;
  if (listener >= lists.agentCount()) return;
  const MObject& space = objectAt(context.agentSpaces, listener);
  const NeighbourLists::List list = lists.list(listener);
  heard->reserve(list.size());
  for (const int32_t k : list) {
    if (k < 0 || static_cast<size_t>(k) == listener) continue;
    const size_t other = static_cast<size_t>(k);
    if (!sameSpace(objectAt(context.agentSpaces, other), space)) continue;
    if (entryOr(context.agentMuteSound, other, 0) == 1) continue;
    heard->push_back(k);
  }
}

GeometryLockScope::GeometryLockScope(const SimulationContext& context) : lock_(context.geometryLock.get()) {
  if (lock_) lock_->lock();
}

GeometryLockScope::~GeometryLockScope() {
  if (lock_) lock_->unlock();
}

void plateauHit(float value, bool maximum, float k1, float k2, bool* hit) {
  if (maximum && value > k1 && value < k2) *hit = true;
}

}  // namespace throng
