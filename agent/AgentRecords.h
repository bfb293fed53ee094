#pragma once
/// The records that the crowd solver, the decision evaluation and the commands share with agent
/// nodes, and the mailboxes of the three that travel with a message (core/Mailboxes.h):
///   ChannelData       -> channelDataMailbox, pulled with `_ChannelDataMsg`;
///   AgentActionState  -> actionStateMailbox, with `_SetPoseMsg` and `_ActionChannelMsg`;
///   DynamicsMessage   -> dynamicsMailbox, with `_DynOnMsg`, `_PartialDynOnMsg`, `_CheckCollideMsg`.
/// A sender builds the record (as a rule on its stack), opens a MailboxScope on it, pulls, and
/// reads the answer from the same record. AgentSenseCache is the per-agent cache of one solver
/// step that the sensor evaluators of that agent share.

#include "agent/FiredOutputs.h"
#include "core/Mailboxes.h"

#include <maya/MFloatArray.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFloatVectorArray.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MMatrixArray.h>
#include <maya/MObject.h>
#include <maya/MObjectArray.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>

#include <cstdint>

namespace throng {

/// Request and answer of `_ChannelDataMsg`. What each code reads and answers is the channel
/// interpreter's; the sender sets the scalars before every send.
struct ChannelData {
  /// Every list empty, every object null, the scalars 0, and one identity matrix in
  /// resultMatrices: matrix answers are appended behind it.
  ChannelData();

  int32_t code = 0;          ///< 0 to 43, 45 or 46
  MString name;              ///< bone, variable, channel or action name; some codes answer into it
  unsigned char write = 0;   ///< 0 reads, anything else writes
  unsigned char add = 0;     ///< with write: add to the stored value instead of replacing it
  unsigned char found = 0;   ///< answer: the item exists or the test holds; code 0: apply to valueA
  unsigned char second = 0;  ///< code 0: apply to valueB
  float valueA = 0.0f;
  float valueB = 0.0f;
  int32_t index = 0;  ///< channel, component or list index
  float valueC = 0.0f;
  int32_t intA = 0;  ///< first integer argument or answer (a count, for example)
  uint32_t intB = 0;
  MIntArray intList;
  MStringArray nameList;
  MMatrixArray matrixList;
  MFloatArray floatListA;
  MFloatArray floatListB;
  MIntArray intListB;  ///< with intListC and intListD: further lists of the aim request
  MIntArray intListC;
  MIntArray intListD;
  MMatrixArray resultMatrices;  ///< element 0 is the identity the constructor put there
  MObject objectA;              ///< node argument or answer (an action node, a target)
  MObject objectB;

  /// How many matrices the interpreter answered (the elements after the first).
  unsigned matrixAnswerCount() const;
  /// Answered matrix i (element i + 1 of resultMatrices); the identity when there is none.
  MMatrix matrixAnswer(unsigned i) const;
};

/// One agent's action request of a solver step, handed over with `_SetPoseMsg`; a single query
/// with `_ActionChannelMsg` reads back currentActionNode.
struct AgentActionState {
  uint16_t agentType = 0;        ///< index in the step's per-type tables; set by the sender
  MObject targetAction;          ///< the action the decisions chose
  MObjectArray blendActions;     ///< of fired transition and ">blendGroup:" outputs
  MFloatArray blendWeights;      ///< one per blend action: output value x output strength
  MObjectArray rateActions;      ///< actions of per-action ":rate" outputs; once each after computeActionRate
  MFloatArray rateValues;        ///< one rate per entry of rateActions
  MFloatArray rateStrengths;     ///< strengths of rateActions before they are combined
  MFloatArray globalRateValues;  ///< ":rate" outputs for all actions ("*")
  MFloatArray globalRateStrengths;
  MObject currentActionNode;        ///< answer of `_ActionChannelMsg`
  unsigned char noStory = 1;        ///< 1: no "story:" output competed in this step
  unsigned char storyChosen = 0;    ///< 1: a story won the choice
  int16_t storyIndex = -1;          ///< the chosen story in the type's story table
  unsigned char useGlobalRate = 0;  ///< set by the first "*" rate output: rateFactor for every action
  float rateFactor = 1.0f;          ///< combined rate while useGlobalRate is set
  unsigned char hasBlendGroup = 0;  ///< set when an output added blend actions

  /// A per-action ":rate" output; ignored once a "*" rate output has fired for the agent.
  void addActionRate(const MObject& action, float value, float strength);
  /// A ":rate" output for every action ("*"); from now on rateFactor rules every action.
  void addGlobalRate(float value, float strength);
  /// A transition or blend-group output: the action blends in with weight value x strength.
  void addBlendAction(const MObject& action, float value, float strength);

  /// Combines the rate outputs once all of the agent's outputs are in (combineRates()). With
  /// useGlobalRate set, rateFactor becomes the combination of the global outputs and the three
  /// out-arrays are left alone. Otherwise the collected per-action lists move into the
  /// out-arrays (appended to `actions`, copied into `values` and `strengths`), and rateActions
  /// and rateValues receive each action once with the combination of its outputs; rateStrengths
  /// stays empty.
  void computeActionRate(MObjectArray& actions, MFloatArray& values, MFloatArray& strengths);
  /// The rate at which `action` plays in this step: rateFactor while useGlobalRate is set, else
  /// the action's entry of rateValues, else 1.
  float rateOf(const MObject& action) const;
};

/// The arguments of the agent's dynamics messages, and the question and answer of
/// `_CheckCollideMsg`. Every sender sets the members its message reads.
struct DynamicsMessage {
  int16_t contactMode = 0;         ///< `_CheckCollideMsg`: 1, 2 or 3 selects the contact test
  unsigned char contactFlagA = 0;  ///< 1 for the "riCollide" input kinds, 0 for "collide"
  unsigned char contactFlagB = 0;  ///< 1 for the "...By:" kinds
  MString targetName;              ///< the name a named input gives (one send per name)
  unsigned char contactFound = 0;  ///< answer: the test found a contact
  unsigned char useForce = 0;      ///< `_DynOnMsg`: 1 scales the ragdoll's initial velocity to force
  float force = 0.0f;
  unsigned char detach = 0;  ///< `_PartialDynOnMsg`: 0 makes the bone dynamic, 1 detaches it
  MString dynamicBoneName;
};

/// What the sensor evaluators of one agent compute once in a solver step and reuse for the
/// agent's further inputs. One per agent and step, touched only by the task that evaluates that
/// agent; every list starts empty and every flag false. What every step touches (the fired
/// outputs, the masks and their flags) comes first, on lines of its own: a crowd's records are
/// not in the cache, and an agent no sensor read leaves the rest alone.
struct alignas(64) AgentSenseCache {
  /// Set by the scene's sensor channel when a sensor reads the agent; until then everything but
  /// the fired outputs and the masks is as a new record has it.
  bool sensed = false;
  bool soundMaskReady = false;
  bool visionMaskReady = false;
  /// The outputs fired for the agent, in firing order (the decision evaluation's result).
  FiredOutputs fired;
  MIntArray soundMask;   ///< 1: the neighbour was filtered out by an earlier input of the decision
  MIntArray visionMask;  ///< likewise for the seen agents
  // Sound: the heard neighbours, one entry each in neighbour-list order.
  MFloatPointArray heardPositions;
  MFloatVectorArray heardFacings;
  MFloatVectorArray heardVelocities;  ///< only while the step has a "sound.sp" input
  MIntArray heardFrequencies;
  MMatrixArray heardInverseMatrices;
  bool nothingHeard = false;
  MFloatArray soundD;  ///< squared distances
  MFloatArray soundX, soundY, soundOx, soundOy, soundF, soundSpx, soundSpy, soundSpz;
  // Vision: the seen agents, in agent order.
  MFloatPointArray seenPositions;
  MIntArray seenColorIndices;
  bool nothingSeen = false;
  MFloatArray visionX, visionY, visionZ, visionH;
  // Vision near the agent, for the decisions whose vision inputs a distance input bounds: the seen
  // agents that may lie within `nearBound` (a squared distance; below 0 while not built), in agent
  // order, with their lists.
  double nearBound = -1.0;
  /// The largest bound the agent's decisions asked for in this step, and in the step before (which
  /// renew keeps): the first gathering of a step takes that one, as lists of a larger bound serve
  /// the smaller ones.
  double nearBoundAsked = -1.0;
  double nearBoundBefore = -1.0;
  MFloatPointArray nearSeenPositions;
  MIntArray nearSeenColorIndices;
  MFloatArray nearX, nearY, nearZ, nearH;
  // The values that told the membership of the last angle input read first in its decision: its
  // member and breakpoints, and at most two values (`representativeCount`; -1 while none is kept).
  // Another decision whose first input is the same angle reads them again.
  int representativeCount = -1;
  bool representativeAzimuth = false;
  float representativeBreakpoints[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float representativeValues[2] = {0.0f, 0.0f};
  // Roads, reverse roads and paths.
  bool noVisibleRoad = false;
  bool noFlowRoad = false;
  MFloatArray roadFlow, roadX, roadOx, reverseRoadFlow, reverseRoadX, reverseRoadOx;
  bool noPath = false;
  // Ground, paths, bounds and spots.
  MFloatArray ground, groundDx, groundDz;
  MFloatArray pathOx, pathOy;
  MFloatArray boundIn;
  MFloatArray spotX, spotY, spotD;
  // Zones of the agent's space, in table order.
  MFloatPointArray zoneClosestPoints, zoneHitPoints;
  MIntArray zoneHitMarks;  ///< the zone's table index when the vertical line meets it, else -1
  MFloatArray zoneX, zoneY, zoneIn, zoneD2D, zoneD3D, zoneHi;
  // Wind, fields and fluids.
  MFloatArray windOx, windOy, windA, fieldOx, fieldOy, fieldA, fluidOx, fluidOy, fluidA;

  /// Empties both neighbour masks and clears their ready flags, before the inputs of each
  /// decision; everything else lives for the whole step.
  void clearNeighbourMasks();
  /// Makes the record as new for the next step. Every list keeps its storage (the next step's
  /// lists are mostly as long as this one's); the rest is only touched when a sensor read the agent.
  void renew();

 private:
  /// Every list of the record but the fired outputs: what renew empties. A list added above is
  /// added here.
  template <class Visit>
  void forEachList(Visit visit) {
    visit(soundMask), visit(visionMask);
    visit(heardPositions), visit(heardFacings), visit(heardVelocities), visit(heardFrequencies);
    visit(heardInverseMatrices);
    visit(soundD), visit(soundX), visit(soundY), visit(soundOx), visit(soundOy), visit(soundF), visit(soundSpx);
    visit(soundSpy), visit(soundSpz);
    visit(seenPositions), visit(seenColorIndices), visit(visionX), visit(visionY), visit(visionZ), visit(visionH);
    visit(nearSeenPositions), visit(nearSeenColorIndices), visit(nearX), visit(nearY), visit(nearZ), visit(nearH);
    visit(roadFlow), visit(roadX), visit(roadOx), visit(reverseRoadFlow), visit(reverseRoadX), visit(reverseRoadOx);
    visit(ground), visit(groundDx), visit(groundDz), visit(pathOx), visit(pathOy), visit(boundIn);
    visit(spotX), visit(spotY), visit(spotD);
    visit(zoneClosestPoints), visit(zoneHitPoints), visit(zoneHitMarks), visit(zoneX), visit(zoneY), visit(zoneIn);
    visit(zoneD2D), visit(zoneD3D), visit(zoneHi);
    visit(windOx), visit(windOy), visit(windA), visit(fieldOx), visit(fieldOy), visit(fieldA), visit(fluidOx);
    visit(fluidOy), visit(fluidA);
  }
};

/// The rigid-body emitter's record of the body that hit an agent, set just before it sends channel
/// code 8 to that agent (the agent keeps the address); null otherwise.
extern const void* hitBodyRecord;

/// The request of a `_ChannelDataMsg` under way.
extern Mailbox<ChannelData> channelDataMailbox;
/// The action state of a `_SetPoseMsg` or `_ActionChannelMsg` under way.
extern Mailbox<AgentActionState> actionStateMailbox;
/// The arguments of a `_DynOnMsg`, `_PartialDynOnMsg` or `_CheckCollideMsg` under way
/// (`_BodyDynOnMsg` carries none).
extern Mailbox<DynamicsMessage> dynamicsMailbox;

}  // namespace throng
