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

#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPointArray.h>
#include <maya/MStringArray.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace throng {

/// One joint of an original agent's rig: the bone attributes of the set-up as the skeleton build
/// reads them (agent/SkeletonBuild.h says what each becomes), read by name from the joint. An
/// attribute the joint lacks reads as 0, `density` as 1.
struct JointSetup {
  std::string nodeName;
  float boneScaleMin = 0.0f, boneScaleMax = 0.0f;
  float orgTranslate[3] = {0.0f, 0.0f, 0.0f};
  float orgRotate[3] = {0.0f, 0.0f, 0.0f};
  float orgScale[3] = {0.0f, 0.0f, 0.0f};
  float inverseScale[3] = {0.0f, 0.0f, 0.0f};
  short orgRotateOrder = 0;
  int customDataNum = 0;
  /// `horizontalL`, `horizontalR`, `verticalU`, `verticalD` and their values `hlValue` … `vdValue`.
  bool limitOn[4] = {false, false, false, false};
  short limitValue[4] = {0, 0, 0, 0};
  bool fieldFeel = false, collideFeel = false, collideCloth = false, genFootMap = false;
  bool disableDynSubTree = false, skipAnim = false, blockTranslate = false, rbdTarget = false;
  bool compoundRBD = false, endBoneDraw = false;
  short phyJointType = 0;
  MMatrix jointLocalMatrix;
  float swingUp = 0.0f, swingDw = 0.0f, twistUp = 0.0f, twistDw = 0.0f;
  int autoIKLv = 0, autoIkUp = 0, ikAxis = 0;
  float density = 1.0f;
  /// The last child whose name holds "_dummyShape" after its first character: its translate,
  /// scale and rotate (radians, as stored).
  bool hasShape = false;
  float shapeTranslate[3] = {0.0f, 0.0f, 0.0f};
  float shapeScale[3] = {0.0f, 0.0f, 0.0f};
  float shapeRotate[3] = {0.0f, 0.0f, 0.0f};
  /// The joint's children that are joints, in child order, as indexes into RigSetup::joints.
  std::vector<uint32_t> jointChildren;
};

/// The joints of an original agent's rig under its root joint, read once so that every agent of a
/// placement run builds its skeleton from these records instead of the joints' attributes.
struct RigSetup {
  MObject rootJoint;
  std::vector<JointSetup> joints;  ///< the root first; joints below a non-joint node are left out
  /// Every joint of the subtree, the root and those below non-joint nodes included.
  size_t jointCount = 0;
  bool usesLimits = false;  ///< jointTreeUsesLimits(rootJoint), when asked for
};

/// Reads one joint's setup (its children left empty).
void readJointSetup(const MObject& joint, JointSetup* setup);

/// Reads the rig under `rootJoint`; null when it is null or not a joint. `withLimits` fills
/// usesLimits (one more walk of the subtree).
std::shared_ptr<const RigSetup> readRigSetup(const MObject& rootJoint, bool withLimits);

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
  /// The rig of `rootJoint` read for the run under way (fillTemplateAgentType while armed); null
  /// otherwise. An agent whose root joint it is builds its skeleton from it.
  std::shared_ptr<const RigSetup> rig;
  /// The rigs read during the run under way, one per root joint; dropped when the run ends.
  std::vector<std::shared_ptr<const RigSetup>> runRigs;
  /// 1 while placement creates agent nodes (AgentCreationArming).
  unsigned char armed = 0;
};

/// The one template of the process. resetAgentCreationTemplate() puts it back to its load-time
/// state; the plug-in does so at load and unload.
extern AgentCreationTemplate agentCreationTemplate;
void resetAgentCreationTemplate();

/// Arms the template for its lifetime; the previous state comes back when it ends, so nested
/// runs are safe. Placement holds one around the creation of its agent nodes. The outermost one
/// starts and ends the run's rigs: a rig is read once per run and never outlives it.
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
/// drawn with seed `pointIndex`), and usesLimits from the joints under `rootJoint`. While armed,
/// the rig of `rootJoint` is read at its first agent of the run and kept in `rig` for the rest.
void fillTemplateAgentType(const MObject& group, const MObject& rootJoint, const MObject& boundBoxJoint,
                           int pointIndex, AgentCreationTemplate* target);

/// True when a joint of the subtree of `rootJoint` (itself included) has `horizontalL`,
/// `horizontalR`, `verticalU` or `verticalD` on: the same switches the skeleton build reads.
bool jointTreeUsesLimits(const MObject& rootJoint);

}  // namespace throng
