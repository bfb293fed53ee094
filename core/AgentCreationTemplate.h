#pragma once
/// What a new agent node needs to know about itself. The host makes agent nodes through a creator
/// without arguments, so the placement command fills agentCreationTemplate immediately before it
/// creates each agent node, and the HrdAgent constructor copies it.
///
/// The template is armed only while placement creates agents (AgentCreationArming around the
/// node creation). An agent node made at any other time (opening a scene, a script's createNode,
/// an undo) finds it disarmed and gets nothing from it: no skeleton, no published physics values,
/// and never a host object of an earlier scene. The contents are not cleared between agents or
/// runs; what a run does not set keeps the previous agent's value.

#include <maya/MObject.h>
#include <maya/MPointArray.h>
#include <maya/MStringArray.h>

#include <cstdint>
#include <vector>

namespace throng {

struct AgentCreationTemplate {
  float position[3] = {0.0f, 0.0f, 0.0f};  ///< world position of the next agent
  float rotation[3] = {0.0f, 0.0f, 0.0f};  ///< world rotation of the next agent, radians
  MObject rootJoint;                       ///< root joint of the agent type's original agent
  /// The corners (-0.5, -0.5, -0.5) and (0.5, 0.5, 0.5) of the type's bound box node's local
  /// matrix; empty when the type has none.
  MPointArray boundPoints;
  MStringArray variableNames;         ///< the type's active agent variables
  std::vector<float> variableValues;  ///< one per name
  float hitPointRange[2] = {0.0f, 0.0f};
  float magicPointRange[2] = {0.0f, 0.0f};
  float frictionValue = 0.0f;
  float staticFrictionValue = 0.0f;
  float restitutionValue = 0.0f;
  /// Running number of the placement point within the run, from 1; it becomes the agent id.
  uint32_t agentNumber = 0;
  unsigned char selfCollideFlag = 0;
  unsigned char bodyCollisionKind = 0;
  unsigned char hookCustomDataFlag = 0;
  float inertiaFactor = 1.0f;
  unsigned char formationUsed = 0;
  MObject formation;
  int32_t formationPointIndex = 0;
  unsigned char particlesUsed = 0;
  MObject particles;
  int32_t particlePointIndex = 0;
  unsigned char enableScaleFlag = 0;
  /// 1 when some joint of the type's skeleton has an aim limit switched on.
  unsigned char usesLimits = 0;
  /// 1 while placement creates agent nodes (AgentCreationArming).
  unsigned char armed = 0;
};

/// The one template of the process. resetAgentCreationTemplate() puts it back to its load-time
/// state; the plug-in does so at load and unload.
extern AgentCreationTemplate agentCreationTemplate;
void resetAgentCreationTemplate();

/// Arms the template for its lifetime; the previous state comes back when it ends, so nested
/// runs are safe. Placement holds one around the creation of its agent nodes.
class AgentCreationArming {
 public:
  AgentCreationArming();
  ~AgentCreationArming();
  AgentCreationArming(const AgentCreationArming&) = delete;
  AgentCreationArming& operator=(const AgentCreationArming&) = delete;

 private:
  unsigned char previous_;
};

/// The settings node's physics values, `selfCollide`, `bkColSKind`, `hookCustomData`, `inertiaF`
/// and `enableScale`; without a settings node friction 0.5, static friction 0.5, restitution 0.1,
/// inertia factor 1 and the switches off.
void fillTemplateSettings(const MObject& globalNode, AgentCreationTemplate* target);

/// The agent type's part: root joint, bound points from `boundBoxJoint` (none when null), the hit
/// and magic point ranges and the agent variables of `group` (names while `avActive` is on, values
/// drawn with seed `pointIndex`), and usesLimits from the joints under `rootJoint`.
void fillTemplateAgentType(const MObject& group, const MObject& rootJoint, const MObject& boundBoxJoint,
                           int pointIndex, AgentCreationTemplate* target);

/// True when a joint of the subtree of `rootJoint` (itself included) has `horizontalL`,
/// `horizontalR`, `verticalU` or `verticalD` on: the same switches the skeleton build reads.
bool jointTreeUsesLimits(const MObject& rootJoint);

}  // namespace throng
