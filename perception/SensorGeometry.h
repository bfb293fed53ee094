#pragma once
// The geometry every sensor family shares: bringing world points and directions into an agent's
// own frame, the signed angles measured there, the same-space rule and who hears whom. Plain
// arithmetic on the host's math types and reads of a filled SimulationContext: safe in the
// decision tasks.
//
// Angles are radians measured by MFloatVector::angle (0 to pi): the azimuth of a local vector
// (x, y, z) is the angle between (x, 0, z) and +Z, negative unless x > 0; the elevation the angle
// between (0, y, z) and +Z, negative unless y > 0. Straight ahead is 0, straight behind -pi.

#include <maya/MFloatMatrix.h>
#include <maya/MFloatPoint.h>
#include <maya/MFloatVector.h>
#include <maya/MObject.h>
#include <maya/MObjectArray.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class MMutexLock;

namespace throng {

struct SimulationContext;

/// The radian factor of the vision fields and the sine channels (not pi / 180).
constexpr float kSensorDegreesToRadians = 0.01745f;
/// Per frame to per second (24 frames a second).
constexpr float kFramesPerSecond = 24.0f;
/// Truth value of yes-or-no sensors.
constexpr float kSensorTrue = 999.0f;

float signedAzimuth(const MFloatVector& local);
float signedElevation(const MFloatVector& local);

/// A point times a matrix, affine (the point's w stays 1 for affine matrices).
MFloatPoint pointInFrame(const MFloatPoint& point, const MFloatMatrix& toFrame);
/// A direction times a matrix, translation ignored.
MFloatVector directionInFrame(const MFloatVector& direction, const MFloatMatrix& toFrame);

/// Two space objects are the same space; two null objects are the same (no space).
bool sameSpace(const MObject& a, const MObject& b);

/// The context's entry of a per-agent or per-item array, or `fallback` when it holds none.
template <class Array, class T>
T entryOr(const Array& array, size_t i, T fallback) {
  return i < array.length() ? static_cast<T>(array[static_cast<unsigned int>(i)]) : fallback;
}

/// Element i of an object array, or the null object when it has none; a reference into the array,
/// so that the decision tasks compare spaces without copying handles.
const MObject& objectAt(const MObjectArray& objects, size_t i);

/// The agent's inverse matrix in single precision (the identity when the context has none).
MFloatMatrix agentInverseFloatMatrix(const SimulationContext& context, size_t agent);

/// The heard neighbours of `listener`: the entries of its neighbour list other than itself, in
/// the listener's space and not muted, in list order. None when the step built no neighbour lists.
std::vector<int32_t> heardNeighbours(const SimulationContext& context, size_t listener);
/// The same into `heard`, emptied first (its storage kept).
void heardNeighbours(const SimulationContext& context, size_t listener, std::vector<int32_t>* heard);

/// The context's geometryLock held for a scope, when the context has one (only the parallel
/// decision region makes it): the shared host queries of the sensors (curves, fields, fluids) run
/// inside such a scope and nothing else does.
class GeometryLockScope {
 public:
  explicit GeometryLockScope(const SimulationContext& context);
  ~GeometryLockScope();
  GeometryLockScope(const GeometryLockScope&) = delete;
  GeometryLockScope& operator=(const GeometryLockScope&) = delete;

 private:
  MMutexLock* lock_;
};

/// Sets the hit flag when max mode is on and `value` lies strictly between the term's inner
/// breakpoints k1 and k2 (the plateau): the caller's membership would be full.
void plateauHit(float value, bool maximum, float k1, float k2, bool* hit);

}  // namespace throng
