#pragma once
// The sensors of contact: an agent's bodies touching something ("collide", "collideAny",
// "riCollide", "riCollideAny"), touching a named body ("collideAt:", "riCollideAt:") or being
// touched by one ("collideBy:", "riCollideBy:"), a hit by a rigid-body emitter's body
// ("rbdCollide"), and standing in a bomb's blast ("bomb.in").
//
// The collision answers were gathered from the agents before the decision pass (SensorGathering.h),
// so these only read flags and names: 999 for a hit, nothing otherwise ("rbdCollide" answers -1
// when the agent was not hit). An agent whose `muteDynamic` is 1 senses no collision of any kind.
// A bomb holds the agent when the agent's position lies strictly inside its radius; several bombs
// give one 999. Safe in the decision tasks.

#include "perception/SensorChannel.h"

#include <cstddef>
#include <string>

namespace throng {

struct SensorGatherBuffers;
struct SimulationContext;

enum class ContactKind { kAny, kAt, kBy };

/// "collide" and its kin (kAny), "collideAt:" (kAt) and "collideBy:" (kBy) with the body `name`.
void collisionChannel(ContactKind kind, const std::string& name, const SimulationContext& context,
                      const SensorGatherBuffers& gathered, size_t agent, SensorReading* reading);
/// "rbdCollide".
void emitterHitChannel(const SimulationContext& context, const SensorGatherBuffers& gathered, size_t agent,
                       SensorReading* reading);
/// "bomb.in".
void bombChannel(const SimulationContext& context, size_t agent, SensorReading* reading);

}  // namespace throng
