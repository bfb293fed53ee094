#pragma once
// What the start-frame reset (solver/PostStep.h) decides before it resets the agents: each agent
// takes its type's colour index, sound frequency and sound range, and is reset either plainly
// (`_ResetMsg`) or with its physics bodies and cloth rebuilt (`_ResetWithDynMsg`). When some
// decision senses collisions every agent that does not mute its dynamics is rebuilt; otherwise a
// type that wears cloth is rebuilt, and the first agent of each type decides for the whole type.
// These read and write node attributes only; they pull no messages. Main thread.

#include <maya/MFloatArray.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MObjectArray.h>

namespace throng {

/// The per-type values of the agent types that have a bound box, in the order of the scene's
/// agent groups (collectBoundBoxJoints), as parallel lists. Built anew for every reset.
struct AgentTypeSettings {
  MIntArray typeIds;        ///< the group's `tempTypeId`
  MIntArray colorIds;       ///< `colorId`
  MIntArray soundFreqs;     ///< `soundFreq`
  MFloatArray soundRanges;  ///< `soundRange`
  MObjectArray boundBoxes;  ///< the transform holding the type's HrdBoundBox
};

/// The settings of the scene's agent types as they are now.
AgentTypeSettings buildAgentTypeSettings();

/// Writes its type's colour index and sound frequency into the agent, and the type's sound range
/// when that is at least 0.01, else the length of the bound box's x-z scale. An agent whose type
/// has no entry keeps its values.
void applyTypeSettingsToAgent(const MObject& agent, const AgentTypeSettings& settings);

/// True when a decision that is not a default decision senses collisions: one of its leading
/// active inputs (at most 32) holds "ollide". A decision whose first input is inactive is skipped.
bool scanCollisionInputs();

/// True when the agent's type wears cloth: an HrdCloth upstream of the type's agent group is fed
/// directly by a mesh.
bool typeHasClothMesh(const MObject& agent);

/// The reset each agent of one start-frame reset gets, asked in the reset's agent order.
class ResetChoice {
 public:
  explicit ResetChoice(bool collisionMode) : collisionMode_(collisionMode) {}
  /// True for `_ResetWithDynMsg`. In collision mode the agent's own `muteDynamic` decides (muted:
  /// plain reset); otherwise its type, as decided for the first agent of the type asked.
  bool withDynamics(const MObject& agent);

 private:
  bool collisionMode_;
  MIntArray typesMet_;
  MIntArray typeFlags_;
};

}  // namespace throng
