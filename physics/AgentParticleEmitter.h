#pragma once
/// HrdAgentParticleEmitter: particles from one bone of every agent that plays a given action
/// within a window of its frames (dust from feet, sparks from a weapon). The node only holds its
/// settings; after each solved frame's physics step the post step runs emitAgentParticles, which
/// asks every agent for the bone's world matrix (channel request 9) and emits one particle per
/// answering agent into every particle shape upstream of the emitter.
///
/// `actionGroup` is sent but not used by the agents; `agentTypeId`, `emitMode`, `randDir` and
/// `rate` have no effect on the emission. Main thread.

#include "core/AttributeTable.h"

#include <maya/MMatrix.h>
#include <maya/MObjectArray.h>
#include <maya/MPointArray.h>
#include <maya/MPxNode.h>
#include <maya/MTypeId.h>
#include <maya/MVectorArray.h>

namespace throng {

class HrdAgentParticleEmitter : public MPxNode {
 public:
  static constexpr unsigned int kTypeIdValue = 1140896;
  static const MTypeId kTypeId;
  static void* creator();
  static MStatus initialize();
  static AttrTable attributeTable();
};

/// The gain of the emitter's `speed`.
inline constexpr double kParticleSpeedGain = 0.333333;

/// A particle leaving a bone of world matrix `bone`: at its translation, with velocity
/// (x axis x dirX + y axis x dirY + z axis x dirZ) x speed x 0.333333.
void boneParticle(const MMatrix& bone, const double direction[3], double speed, MPoint* position, MVector* velocity);

/// The post step's emission for every emitter of `emitters`, asking the agents of `agents`.
void emitAgentParticles(const MObjectArray& agents, const MObjectArray& emitters);

}  // namespace throng
