#pragma once
// What the per-frame gathering must fetch from inside the agents before the decision pass: the
// decision inputs of every agent type are sorted into gather families, and each family names one
// request that the gathering sends to each agent of a type that uses it (GatherPlan). A family
// whose keyword carries a name (a bone, a variable, a body, a script) keeps each name once per
// type, so an agent receives one request per family, or one per name, however many decisions use
// the keyword.
//
// Inputs are sorted by their compiled keyword (classifyKeyword), so the gathering fetches exactly
// what the compiled records later read: a script text that mentions "speed", "master." or a body
// name stays a script, and a variable or body name that holds "ground" keeps its family.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace throng {

/// The gather families, by their fixed numbers (29 is never used).
enum GatherFamily : int {
  kNoGatherFamily = -1,
  kGatherGroundBone = 0,      ///< "bone:ground": channel code 10 per bone name
  kGatherFormationTarget = 1, ///< "ftp.": code 17
  kGatherVelocity = 2,        ///< "tx", "ty", "tz": code 6
  kGatherRotationRate = 3,    ///< "rx", "ry", "rz": code 6
  kGatherRbdCollide = 4,      ///< "rbdCollide": code 8
  kGatherHp = 5,              ///< code 0
  kGatherMp = 6,              ///< code 0
  kGatherNoise = 7,           ///< "noise.g", "noise.g(": code 7
  kGatherActionName = 8,      ///< free text compared with the current action: `_ActionChannelMsg`
  kGatherActionGroup = 9,     ///< "actionGroup:": `_ActionChannelMsg` and the action's `group`
  kGatherTrafficX = 10,       ///< crossroad lane sensing
  kGatherTrafficOX = 11,
  kGatherTrafficGreen = 12,
  kGatherTrafficEnter = 13,
  kGatherRiCollideAny = 14,  ///< "riCollide", "riCollideAny": `_CheckCollideMsg`
  kGatherRiCollideAt = 15,   ///< per name
  kGatherRiCollideBy = 16,   ///< per name
  kGatherCollideAny = 17,    ///< "collide", "collideAny"
  kGatherCollideAt = 18,
  kGatherCollideBy = 19,
  kGatherAgentId = 20,  ///< the agent node's `agentId`
  kGatherTypeId = 21,   ///< `tempTypeId`
  kGatherPlaceId = 22,  ///< `placeId`
  kGatherPlaceAgentId = 23,  ///< `placeAgentId`
  kGatherMaster = 24,        ///< "master.": the upstream walk for a master agent
  kGatherSpeed = 25,         ///< "speed": code 23
  kGatherBrainVariable = 26, ///< "bv:": code 25 per name
  kGatherScript = 27,        ///< "maya.": the script, run per agent
  kGatherAgentVariable = 28, ///< "av:": code 26 per name
  kGatherPhase = 30,         ///< "phase": code 32
  kGatherSoundVelocity = 31, ///< "sound.spx" …: code 6 to every agent (raised for the step only)
  kGatherBoneAttribute = 32, ///< "attr:": code 42 per name
};

constexpr int kGatherFamilyCount = 33;

/// The script languages of "maya." inputs.
enum ScriptKind : int { kMelScript = 0, kPythonScript = 1 };

/// How one decision input is gathered.
struct GatherInput {
  int family = kNoGatherFamily;
  /// The name the family keeps per type (bone, variable, attribute, body or script text): the
  /// compiled keyword's argument, which is what the sensors look up. Empty when the keyword
  /// carries no name (then nothing is requested for it).
  std::string kept;
  int scriptKind = kMelScript;
};

/// The gather family of one input text; kNoGatherFamily for inputs that need nothing from inside
/// the agents.
GatherInput classifyGatherInput(const std::string& input);

/// What one agent type's decisions ask of its agents.
struct GatherTypePlan {
  std::array<bool, kGatherFamilyCount> families{};
  std::vector<std::string> groundBones;
  std::vector<std::string> riCollideAtNames, riCollideByNames, collideAtNames, collideByNames;
  std::vector<std::string> brainVariables, agentVariables, boneAttributes;
  std::vector<std::string> scripts;  ///< script texts as compiled, each once
  std::vector<int> scriptKinds;      ///< parallel to scripts: the kind of its first occurrence
  float noiseFactor = 0.0f;          ///< 1 when the type has a "noise.g" input
};

/// The families raised for a step and per agent type.
class GatherPlan {
 public:
  explicit GatherPlan(size_t typeCount) : types_(typeCount) {}

  /// Sorts one decision input of type `type` into its family (a type outside the plan raises
  /// nothing).
  void addInput(size_t type, const std::string& input);
  /// The type has free-text inputs (compared with the current action's name).
  void addActionNameInput(size_t type);

  /// The family is raised for the step (some type uses it).
  bool stepRaised(int family) const { return family >= 0 && family < kGatherFamilyCount && step_[family]; }
  /// The family is raised for type `type`; false for a type outside the plan (-1 included).
  bool typeRaised(long type, int family) const;
  /// Some family is raised for the step.
  bool anyRaised() const;

  size_t typeCount() const { return types_.size(); }
  const GatherTypePlan& type(size_t t) const { return types_[t]; }

 private:
  void raise(size_t type, int family);

  std::array<bool, kGatherFamilyCount> step_{};
  std::vector<GatherTypePlan> types_;
};

}  // namespace throng
