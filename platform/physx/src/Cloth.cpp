#include "Cloth.h"

#include "Physics.h"
#include "Scene.h"

#include <algorithm>
#include <cmath>

namespace physx {
namespace stub {
namespace {

// The time over which the damping and drag coefficients take their portion of the velocity.
constexpr double kCoefficientPeriod = 0.1;
// Bounds the iterations of one step, whatever its length and the solver frequency.
constexpr double kMaxIterations = 1.0e6;

bool finiteParticles(const PxClothParticle* particles, PxU32 count) {
  for (PxU32 i = 0; i < count; ++i) {
    if (!particles[i].pos.isFinite() || !std::isfinite(particles[i].invWeight) ||
        particles[i].invWeight < 0.0f)
      return false;
  }
  return true;
}

bool validSpheres(const PxClothCollisionSphere* spheres, PxU32 count) {
  for (PxU32 i = 0; i < count; ++i) {
    if (!spheres[i].pos.isFinite() || !std::isfinite(spheres[i].radius) || spheres[i].radius < 0.0f)
      return false;
  }
  return true;
}

bool unitCoefficient(PxReal value) {
  return std::isfinite(value) && value >= 0.0f && value <= 1.0f;
}

// The iterations of a step of dt: dt x frequency rounded up, where a product that misses a whole
// number only by rounding counts as that number.
PxU32 iterationCount(PxReal dt, PxReal frequency) {
  const double wanted = std::min(kMaxIterations, static_cast<double>(dt) * static_cast<double>(frequency));
  return std::max<PxU32>(1, static_cast<PxU32>(std::ceil(wanted * (1.0 - 1e-6))));
}

// What is left of a velocity after one iteration of length h when `coefficient` of it goes per
// period.
PxReal keptOver(PxReal coefficient, PxReal h) {
  if (coefficient <= 0.0f) return 1.0f;
  if (coefficient >= 1.0f) return 0.0f;
  return static_cast<PxReal>(std::pow(1.0 - coefficient, static_cast<double>(h) / kCoefficientPeriod));
}

// Between two poses; the rotation by normalised linear blend along the shorter arc.
PxTransform between(const PxTransform& from, const PxTransform& to, PxReal t) {
  const PxQuat toQ = from.q.dot(to.q) < 0.0f ? -to.q : to.q;
  return PxTransform(from.p * (1.0f - t) + to.p * t, (from.q * (1.0f - t) + toQ * t).getNormalized());
}

}  // namespace

ClothImpl::ClothImpl(PhysicsImpl& physics, const PxTransform& pose, FabricImpl& fabric,
                     const PxClothParticle* particles, const PxClothCollisionData& collision,
                     PxClothFlags flags)
    : ActorCore(physics, *this, PxActorType::eCLOTH),
      fabric_(fabric),
      flags_(flags),
      current_(particles, particles + fabric.getNbParticles()),
      previous_(current_),
      pose_(pose),
      spheresBefore_(collision.spheres, collision.spheres + collision.numSpheres),
      spheres_(spheresBefore_),
      pairs_(collision.pairIndexBuffer, collision.pairIndexBuffer + 2 * collision.numPairs) {
  configs_[PxClothFabricPhaseType::eBENDING].solverType = PxClothPhaseSolverConfig::eBENDING;
  fabric_.addUser();
  registerOwned(static_cast<const PxActor*>(this), *this);
}

ClothImpl::~ClothImpl() = default;

PxScene* ClothImpl::getScene() const {
  return scene;
}

void ClothImpl::release() {
  if (refusedDuringStep("PxCloth::release")) return;
  destroyWithPhysics();
}

void ClothImpl::destroyWithPhysics() {
  leaveSceneAndAggregate();
  fabric_.removeUser();
  destroyRegistered(static_cast<const PxActor*>(this));
}

// ---------------------------------------------------------------------------------------------
// Particles

PxClothParticleData* ClothImpl::lockParticleData() const {
  const char* call = "PxCloth::lockParticleData";
  if (refusedDuringStep(call)) return nullptr;
  if (lent_) {
    PXSTUB_REFUSE(eINVALID_OPERATION, call, "the particles are locked already; unlock them first");
    return nullptr;
  }
  lent_ = true;
  lentCurrent_ = current_;
  lentPrevious_ = previous_;
  lentData_.particles = lentCurrent_.data();
  lentData_.previousParticles = lentPrevious_.data();
  return &lentData_;
}

void ClothImpl::LentParticles::unlock() {
  particles = nullptr;
  previousParticles = nullptr;
  cloth_.lent_ = false;
}

void ClothImpl::setParticles(const PxClothParticle* currentParticles,
                             const PxClothParticle* previousParticles) {
  const char* call = "PxCloth::setParticles";
  if (refusedDuringStep(call)) return;
  const PxU32 count = getNbParticles();
  if (currentParticles == nullptr) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the current particles are missing");
    return;
  }
  if (!finiteParticles(currentParticles, count) ||
      (previousParticles != nullptr && !finiteParticles(previousParticles, count))) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call,
                  "every position must be finite and every inverse weight finite and not negative");
    return;
  }
  current_.assign(currentParticles, currentParticles + count);
  if (previousParticles != nullptr) previous_.assign(previousParticles, previousParticles + count);
  for (PxU32 i = 0; i < count; ++i) previous_[i].invWeight = current_[i].invWeight;
}

// ---------------------------------------------------------------------------------------------
// Frame, accelerations, colliders, coefficients

bool ClothImpl::acceptsPose(const char* call, const PxTransform& pose) const {
  if (refusedDuringStep(call)) return false;
  if (pose.isValid()) return true;
  PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the pose must be finite with a unit quaternion");
  return false;
}

void ClothImpl::setGlobalPose(const PxTransform& pose) {
  if (!acceptsPose("PxCloth::setGlobalPose", pose)) return;
  pose_ = pose;
  hasTarget_ = false;
}

void ClothImpl::setTargetPose(const PxTransform& pose) {
  if (!acceptsPose("PxCloth::setTargetPose", pose)) return;
  target_ = pose;
  hasTarget_ = true;
}

void ClothImpl::setExternalAcceleration(PxVec3 acceleration) {
  const char* call = "PxCloth::setExternalAcceleration";
  if (refusedDuringStep(call)) return;
  if (!acceleration.isFinite()) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the acceleration is not finite");
    return;
  }
  externalAcceleration_ = acceleration;
}

void ClothImpl::setParticleAccelerations(const PxVec4* accelerations) {
  const char* call = "PxCloth::setParticleAccelerations";
  if (refusedDuringStep(call)) return;
  if (accelerations == nullptr) {
    particleAccelerations_.clear();
    return;
  }
  const PxU32 count = getNbParticles();
  for (PxU32 i = 0; i < count; ++i) {
    if (!accelerations[i].getXYZ().isFinite()) {
      PXSTUB_REFUSE(eINVALID_PARAMETER, call, "an acceleration is not finite");
      return;
    }
  }
  particleAccelerations_.assign(accelerations, accelerations + count);
}

bool ClothImpl::getParticleAccelerations(PxVec4* accelerations) const {
  if (accelerations == nullptr || particleAccelerations_.empty()) return false;
  std::copy(particleAccelerations_.begin(), particleAccelerations_.end(), accelerations);
  return true;
}

void ClothImpl::setCollisionSpheres(const PxClothCollisionSphere* spheresBuffer) {
  const char* call = "PxCloth::setCollisionSpheres";
  if (refusedDuringStep(call)) return;
  const PxU32 count = getNbCollisionSpheres();
  if (count == 0) return;
  if (spheresBuffer == nullptr || !validSpheres(spheresBuffer, count)) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call,
                  "the spheres are missing, or a centre or radius is not finite, or a radius is below zero");
    return;
  }
  spheres_.assign(spheresBuffer, spheresBuffer + count);
}

void ClothImpl::getCollisionData(PxClothCollisionSphere* spheresBuffer, PxU32* pairIndexBuffer) const {
  if (spheresBuffer != nullptr) std::copy(spheres_.begin(), spheres_.end(), spheresBuffer);
  if (pairIndexBuffer != nullptr) std::copy(pairs_.begin(), pairs_.end(), pairIndexBuffer);
}

void ClothImpl::setValue(const char* call, PxReal value, bool valid, const char* rule, PxReal& field) {
  if (refusedDuringStep(call)) return;
  if (!valid) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, rule);
    return;
  }
  field = value;
}

void ClothImpl::setUnitValue(const char* call, PxReal value, PxReal& field) {
  setValue(call, value, unitCoefficient(value), "the value must lie between 0 and 1", field);
}

void ClothImpl::setFrictionCoefficient(PxReal frictionCoefficient) {
  setUnitValue("PxCloth::setFrictionCoefficient", frictionCoefficient, friction_);
}

void ClothImpl::setSolverFrequency(PxReal frequency) {
  setValue("PxCloth::setSolverFrequency", frequency, std::isfinite(frequency) && frequency > 0.0f,
           "the frequency must be above zero and finite", solverFrequency_);
}

void ClothImpl::setDampingCoefficient(PxReal dampingCoefficient) {
  setUnitValue("PxCloth::setDampingCoefficient", dampingCoefficient, damping_);
}

void ClothImpl::setDragCoefficient(PxReal dragCoefficient) {
  setUnitValue("PxCloth::setDragCoefficient", dragCoefficient, drag_);
}

void ClothImpl::setInertiaScale(PxReal inertiaScale) {
  setUnitValue("PxCloth::setInertiaScale", inertiaScale, inertiaScale_);
}

void ClothImpl::setPhaseSolverConfig(PxClothFabricPhaseType::Enum phaseType,
                                     const PxClothPhaseSolverConfig& config) {
  const char* call = "PxCloth::setPhaseSolverConfig";
  if (refusedDuringStep(call)) return;
  if (!isPhaseType(static_cast<PxU32>(phaseType))) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the phase type must be 1, 2, 4 or 6");
    return;
  }
  const int solverType = static_cast<int>(config.solverType);
  if (solverType < PxClothPhaseSolverConfig::eINVALID ||
      solverType > PxClothPhaseSolverConfig::eZEROSTRETCH || !unitCoefficient(config.stiffness) ||
      !unitCoefficient(config.stretchStiffness) || !std::isfinite(config.stretchLimit) ||
      config.stretchLimit < 1.0f) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call,
                  "the solver type must exist, the stiffnesses lie between 0 and 1 and the stretch limit be "
                  "at least 1");
    return;
  }
  configs_[phaseType] = config;
}

PxClothPhaseSolverConfig ClothImpl::getPhaseSolverConfig(PxClothFabricPhaseType::Enum phaseType) const {
  if (!isPhaseType(static_cast<PxU32>(phaseType)))
    return PxClothPhaseSolverConfig(PxClothPhaseSolverConfig::eINVALID);
  return configs_[phaseType];
}

// ---------------------------------------------------------------------------------------------
// The step

void ClothImpl::stepSelf(PxReal dt) {
  const PxU32 iterations = iterationCount(dt, solverFrequency_);
  const PxReal h = dt / static_cast<PxReal>(iterations);
  const PxReal keep = keptOver(damping_, h);
  const PxReal dragKeep = keptOver(drag_, h);
  const PxVec3 worldAcceleration = scene->getGravity() + externalAcceleration_;
  const PxTransform start = pose_;
  PxTransform frame = start;
  for (PxU32 k = 0; k < iterations; ++k) {
    const PxReal alpha = static_cast<PxReal>(k + 1) / static_cast<PxReal>(iterations);
    const PxTransform next =
        hasTarget_ ? (k + 1 == iterations ? target_ : between(start, target_, alpha)) : frame;
    integrate(h, next.q.rotateInv(worldAcceleration), keep, dragKeep, hasTarget_, next.getInverse() * frame);
    projectPhases();
    collide(static_cast<PxReal>(k) / static_cast<PxReal>(iterations), alpha);
    frame = next;
  }
  pose_ = frame;
  hasTarget_ = false;
  spheresBefore_ = spheres_;
}

void ClothImpl::integrate(PxReal h, const PxVec3& acceleration, PxReal keep, PxReal dragKeep, bool frameMoves,
                          const PxTransform& frameMove) {
  const PxReal h2 = h * h;
  const bool ownAccelerations = !particleAccelerations_.empty();
  const PxReal dragged = 1.0f - dragKeep;
  for (std::size_t i = 0; i < current_.size(); ++i) {
    PxVec3& x = current_[i].pos;
    PxVec3& before = previous_[i].pos;
    if (current_[i].invWeight == 0.0f) {
      before = x;
      continue;
    }
    PxVec3 a = acceleration;
    if (ownAccelerations) a += particleAccelerations_[i].getXYZ();
    PxVec3 velocity;
    if (frameMoves) {
      // `still` is where a point fixed in the world goes in the frame's coordinates: the particle
      // keeps the inertia scale's share of that course, and the air pulls its velocity towards it.
      const PxVec3 still = frameMove.transform(x) - x;
      x += still * inertiaScale_;
      before += (frameMove.transform(before) - before) * inertiaScale_;
      velocity = ((x - before) * dragKeep + still * dragged) * keep;
    } else {
      velocity = (x - before) * (dragKeep * keep);
    }
    before = x;
    x += velocity + a * h2;
  }
}

void ClothImpl::projectPhases() {
  const FabricData& data = fabric_.data();
  const DistanceConstraint* constraints = data.constraints.data();
  PxU32 begin = 0;
  for (const FabricData::Phase& phase : data.phases) {
    const PxClothPhaseSolverConfig& config = configs_[phase.type];
    if (config.stiffness > 0.0f) {
      if (config.solverType == PxClothPhaseSolverConfig::eFAST)
        projectAveraged(constraints + begin, constraints + phase.end, config);
      else if (config.solverType != PxClothPhaseSolverConfig::eINVALID)
        projectInOrder(constraints + begin, constraints + phase.end, config);
    }
    begin = phase.end;
  }
}

namespace {

// The correction of constraint `c` between particles `a` and `b` under `config`, to be added to `a`
// times its inverse weight and taken from `b` times its own; false when there is none (both
// pinned, on one spot, which gives no direction, or compressed when only stretch counts).
inline bool correction(const PxClothParticle& a, const PxClothParticle& b, const DistanceConstraint& c,
                       const PxClothPhaseSolverConfig& config, bool stretchOnly, PxVec3& out) {
  const PxReal weights = a.invWeight + b.invWeight;
  if (weights == 0.0f) return false;
  const PxVec3 d = b.pos - a.pos;
  const PxReal length2 = d.magnitudeSquared();
  if (!(length2 > 1e-20f)) return false;
  const PxReal length = std::sqrt(length2);
  const PxReal error = length - c.restLength;
  if (stretchOnly && error <= 0.0f) return false;
  // A first stretch (up to the stretch limit) has its own share of the stiffness.
  const bool firstStretch = error > 0.0f && length <= c.restLength * config.stretchLimit;
  const PxReal stiffness = firstStretch ? config.stiffness * config.stretchStiffness : config.stiffness;
  out = d * (stiffness * error / (length * weights));
  return true;
}

}  // namespace

void ClothImpl::projectInOrder(const DistanceConstraint* begin, const DistanceConstraint* end,
                               const PxClothPhaseSolverConfig& config) {
  const bool stretchOnly = config.solverType == PxClothPhaseSolverConfig::eZEROSTRETCH;
  PxClothParticle* p = current_.data();
  PxVec3 delta;
  for (const DistanceConstraint* c = begin; c != end; ++c) {
    PxClothParticle& a = p[c->first];
    PxClothParticle& b = p[c->second];
    if (!correction(a, b, *c, config, stretchOnly, delta)) continue;
    a.pos += delta * a.invWeight;
    b.pos -= delta * b.invWeight;
  }
}

void ClothImpl::projectAveraged(const DistanceConstraint* begin, const DistanceConstraint* end,
                                const PxClothPhaseSolverConfig& config) {
  corrections_.assign(current_.size(), PxVec3(0.0f));
  correctionCounts_.assign(current_.size(), 0);
  const PxClothParticle* p = current_.data();
  PxVec3 delta;
  for (const DistanceConstraint* c = begin; c != end; ++c) {
    const PxClothParticle& a = p[c->first];
    const PxClothParticle& b = p[c->second];
    if (!correction(a, b, *c, config, false, delta)) continue;
    corrections_[c->first] += delta * a.invWeight;
    corrections_[c->second] -= delta * b.invWeight;
    ++correctionCounts_[c->first];
    ++correctionCounts_[c->second];
  }
  for (std::size_t i = 0; i < current_.size(); ++i) {
    if (correctionCounts_[i] > 0)
      current_[i].pos += corrections_[i] / static_cast<PxReal>(correctionCounts_[i]);
  }
}

void ClothImpl::collide(PxReal alphaBefore, PxReal alpha) {
  if (spheres_.empty()) return;
  // The spheres move evenly from where the last step left them to where they were set.
  stepSpheres_.resize(spheres_.size());
  sphereMoves_.resize(spheres_.size());
  for (std::size_t s = 0; s < spheres_.size(); ++s) {
    const PxClothCollisionSphere& from = spheresBefore_[s];
    const PxClothCollisionSphere& to = spheres_[s];
    stepSpheres_[s].pos = from.pos * (1.0f - alpha) + to.pos * alpha;
    stepSpheres_[s].radius = from.radius * (1.0f - alpha) + to.radius * alpha;
    sphereMoves_[s] = stepSpheres_[s].pos - (from.pos * (1.0f - alphaBefore) + to.pos * alphaBefore);
  }
  const PxVec3 up(0.0f, 1.0f, 0.0f);
  for (std::size_t i = 0; i < current_.size(); ++i) {
    if (current_[i].invWeight == 0.0f) continue;
    for (std::size_t s = 0; s < stepSpheres_.size(); ++s)
      pushOut(i, stepSpheres_[s].pos, stepSpheres_[s].radius, sphereMoves_[s], up);
    for (std::size_t k = 0; k + 1 < pairs_.size(); k += 2) {
      const PxClothCollisionSphere& a = stepSpheres_[pairs_[k]];
      const PxClothCollisionSphere& b = stepSpheres_[pairs_[k + 1]];
      const PxVec3 axis = b.pos - a.pos;
      const PxReal axis2 = axis.magnitudeSquared();
      if (!(axis2 > 0.0f)) continue;  // both ends on one spot: the spheres alone
      const PxVec3& x = current_[i].pos;
      const PxReal t = std::min(1.0f, std::max(0.0f, (x - a.pos).dot(axis) / axis2));
      const PxReal radius = a.radius + (b.radius - a.radius) * t;
      const PxVec3 nearest = a.pos + axis * t;
      if ((x - nearest).magnitudeSquared() >= radius * radius) continue;
      // A point on the axis leaves square to it.
      const PxVec3 across = axis.y * axis.y < 0.9f * axis2 ? up : PxVec3(1.0f, 0.0f, 0.0f);
      const PxVec3 fallback = (across - axis * (across.dot(axis) / axis2)).getNormalized();
      const PxVec3 move = sphereMoves_[pairs_[k]] * (1.0f - t) + sphereMoves_[pairs_[k + 1]] * t;
      pushOut(i, nearest, radius, move, fallback);
    }
  }
}

void ClothImpl::pushOut(std::size_t i, const PxVec3& centre, PxReal radius, const PxVec3& move,
                        const PxVec3& fallback) {
  PxVec3& x = current_[i].pos;
  const PxVec3 d = x - centre;
  const PxReal d2 = d.magnitudeSquared();
  if (d2 >= radius * radius) return;
  const PxReal distance = std::sqrt(d2);
  const PxVec3 normal = distance > 0.0f ? d / distance : fallback;
  x = centre + normal * radius;
  if (friction_ == 0.0f) return;
  // Friction takes from the particle's slide along the surface (its motion in this iteration
  // against the collider's) up to `friction_` times the depth it went in.
  const PxVec3 slide = x - previous_[i].pos - move;
  const PxVec3 along = slide - normal * slide.dot(normal);
  const PxReal length = along.magnitude();
  const PxReal held = friction_ * (radius - distance);
  if (length > 0.0f) x -= along * std::min(1.0f, held / length);
}

// ---------------------------------------------------------------------------------------------
// Creation

PxCloth* createClothIn(PhysicsImpl& physics, const PxTransform& pose, PxClothFabric& fabric,
                       const PxClothParticle* particles, const PxClothCollisionData& collision,
                       PxClothFlags flags) {
  const char* call = "PxPhysics::createCloth";
  const char* problem = nullptr;
  FabricImpl* fabricImpl = liveFabric(&fabric);
  if (!pose.isValid()) {
    problem = "the pose must be finite with a unit quaternion";
  } else if (fabricImpl == nullptr) {
    problem = "the fabric is released or not of this SDK";
  } else if (particles == nullptr) {
    problem = "the particles are missing";
  } else if (!finiteParticles(particles, fabricImpl->getNbParticles())) {
    problem = "every position must be finite and every inverse weight finite and not negative";
  } else if (!collision.isValid() || !validSpheres(collision.spheres, collision.numSpheres)) {
    problem =
        "the collision data is not valid (its arrays, a pair index past the spheres, a sphere that is not "
        "finite or of negative radius)";
  } else if (flags.isSet(PxClothFlag::eSCENE_COLLISION)) {
    problem = "collision with the scene's shapes is not supported";
  }
  if (problem != nullptr) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, problem);
    return nullptr;
  }
  ClothImpl* cloth = createIn<ClothImpl>(physics.allocator(), "PxCloth", physics, pose, *fabricImpl,
                                         particles, collision, flags);
  if (cloth == nullptr) {
    PXSTUB_REFUSE(eOUT_OF_MEMORY, call, "no memory");
    return nullptr;
  }
  noteCreated();
  return cloth;
}

}  // namespace stub
}  // namespace physx
