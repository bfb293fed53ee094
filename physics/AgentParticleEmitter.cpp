/*
 * Emits one particle at each bone matrix that agents report for an emitter node. For each particle
 * shape found upstream of an emitter, emitAgentParticles reads the emitter's plugs, and askAgents
 * sends the action and bone names with a frame window to the agents through a mailbox. The
 * matrices they answer become positions, which are emitted into that shape in one call. The node
 * class itself only declares the attributes from which these values are read.
 */
#include "physics/AgentParticleEmitter.h"

#include "agent/AgentRecords.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "core/PlugValues.h"

#include <maya/MFn.h>
#include <maya/MFnParticleSystem.h>
#include <maya/MItDependencyGraph.h>
#include <maya/MPlug.h>

#include <cmath>
#include <new>

namespace throng {
namespace {

using T = AttrType;

// Long name, short name, type, default: in creation order.
const AttrRow kParticleEmitterRows[] = {
    {"particle", "ptcl", T::Bool, 0},       {"actionName", "actN", T::String},
    {"actionGroup", "actG", T::String},     {"boneName", "boneN", T::String},
    {"agentTypeId", "aid", T::Short, 0},    {"startFrame", "start", T::Float, 0},
    {"endFrame", "end", T::Float, 0},       {"emitMode", "emitM", T::Short, 0},
    {"emitDirX", "edirX", T::Float, 0},     {"emitDirY", "edirY", T::Float, 0},
    {"emitDirZ", "edirZ", T::Float, 1},     {"randDir", "rdir", T::Float, 0},
    {"rate", "rt", T::Float, 1},            {"speed", "espd", T::Float, 10},
};

constexpr int kParticleChannelCode = 9;

MString plugText(const MObject& node, const char* name) {
  MPlug plug = namedPlug(node, name);
  // A missing attribute reads as an empty text, so the request still gets all its names.
  return plug.isNull() ? MString() : plug.asString();
}

// The bone matrices of the agents inside the emitter's action window.
MMatrixArray askAgents(const MObject& emitter, const MObjectArray& agents) {
  ChannelData request;
  request.code = kParticleChannelCode;
  // The names are told apart by position only: action name, action group, bone name. The order
  // must match what the reader of the request expects.
  request.nameList.append(plugText(emitter, "actionName"));
  request.nameList.append(plugText(emitter, "actionGroup"));
  request.nameList.append(plugText(emitter, "boneName"));
  // The window is cut to whole frames toward zero: 12.7 becomes 12 and -1.5 becomes -1.
  request.valueA = std::trunc(plugFloat(emitter, "startFrame"));
  request.valueB = std::trunc(plugFloat(emitter, "endFrame"));
  {
    // The inner block ends the scope right after the pulls. The agents write their matrices into
    // `request`, which lives on and is read below.
    MailboxScope<ChannelData> scope(channelDataMailbox, &request);
    for (unsigned i = 0; i < agents.length(); ++i) pullPlug(agents[i], "_ChannelDataMsg");
  }
  MMatrixArray answers;
  for (unsigned i = 0; i < request.matrixAnswerCount(); ++i) answers.append(request.matrixAnswer(i));
  return answers;
}

}  // namespace

// Maya identifies the node type in saved scenes by this id, so changing it would keep existing
// scenes from finding their emitters.
const MTypeId HrdAgentParticleEmitter::kTypeId(HrdAgentParticleEmitter::kTypeIdValue);

void* HrdAgentParticleEmitter::creator() {
  // A failed allocation gives Maya a null pointer and throws nothing across the plugin boundary.
  return new (std::nothrow) HrdAgentParticleEmitter;
}

MStatus HrdAgentParticleEmitter::initialize() {
  return createAttributes(kParticleEmitterRows, nullptr);
}

AttrTable HrdAgentParticleEmitter::attributeTable() {
  // Built from the same rows as initialize, so the table and the created attributes cannot drift
  // apart.
  return AttrTable(kParticleEmitterRows);
}

void boneParticle(const MMatrix& bone, const double direction[3], double speed, MPoint* position, MVector* velocity) {
  *position = MPoint(bone(3, 0), bone(3, 1), bone(3, 2));
  MVector v(0.0, 0.0, 0.0);
  // Rows 0 to 2 are the bone's axes, so the direction is given in bone space: (0,0,1) follows the
  // bone's z axis. Nothing is normalised, so a longer direction or a scaled bone gives a faster
  // particle.
  for (int row = 0; row < 3; ++row) v += MVector(bone(row, 0), bone(row, 1), bone(row, 2)) * direction[row];
  *velocity = v * (speed * kParticleSpeedGain);
}

void emitAgentParticles(const MObjectArray& agents, const MObjectArray& emitters) {
  for (unsigned e = 0; e < emitters.length(); ++e) {
    MObject emitter = emitters[e];
    MObjectArray particleShapes;
    // The shapes are collected before anything is emitted, so the graph walk is over when the
    // pulls and emissions start.
    for (MItDependencyGraph walk(emitter, MFn::kParticle, MItDependencyGraph::kUpstream,
                                 MItDependencyGraph::kDepthFirst, MItDependencyGraph::kNodeLevel);
         !walk.isDone(); walk.next())
      particleShapes.append(walk.thisNode());
    for (unsigned p = 0; p < particleShapes.length(); ++p) {
      const double direction[3] = {plugFloat(emitter, "emitDirX"), plugFloat(emitter, "emitDirY"),
                                   plugFloat(emitter, "emitDirZ", 1.0f)};
      // The fallbacks of speed and emitDirZ repeat the defaults in the attribute table; change
      // them together.
      const double speed = plugFloat(emitter, "speed", 10.0f);
      // Asked anew for each shape, so an emitter with two shapes pulls each agent twice.
      const MMatrixArray bones = askAgents(emitter, agents);
      // This host's particle shapes keep positions only (nothing moves them), so the particles'
      // velocities go no further than boneParticle.
      MPointArray positions;
      for (unsigned i = 0; i < bones.length(); ++i) {
        MPoint position;
        MVector velocity;
        boneParticle(bones[i], direction, speed, &position, &velocity);
        positions.append(position);
      }
      // With no matrix answered there is nothing to emit, and the shape stays as it is.
      if (positions.length() == 0) continue;
      MStatus status;
      MFnParticleSystem particles(particleShapes[p], &status);
      if (status) particles.emit(positions);
    }
  }
}

}  // namespace throng
