#include "perception/SensorGeometry.h"

#include "agent/SimulationContext.h"
#include "core/HostMath.h"
#include "perception/NeighbourSearch.h"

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

float signedAzimuth(const MFloatVector& local) {
  return negativeUnless(local.x > 0.0f, MFloatVector(local.x, 0.0f, local.z).angle(kForward));
}

float signedElevation(const MFloatVector& local) {
  return negativeUnless(local.y > 0.0f, MFloatVector(0.0f, local.y, local.z).angle(kForward));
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
