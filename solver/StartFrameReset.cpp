/*
 * Works out, from node attributes alone, what each agent takes from its type and how heavy its
 * reset must be. The type settings are gathered once into parallel lists, then looked up per agent
 * by the position of its type id. The collision scan gives one answer for the whole scene, which
 * is meant to feed the choice object. That object then reads either the agent's own mute flag or a
 * cloth search through the graph, remembered per type.
 */
#include "solver/StartFrameReset.h"

#include "core/ArraySearch.h"
#include "core/NodeTypeIds.h"
#include "core/PlugValues.h"
#include "core/SceneGraph.h"
#include "core/SceneLookups.h"

#include <maya/MFn.h>
#include <maya/MFnTransform.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MPlug.h>
#include <maya/MString.h>

#include <cmath>
#include <cstdint>

namespace throng {
namespace {

constexpr int kMostScannedInputs = 32;
constexpr float kSmallestSoundRange = 0.01f;

short typeOf(const MObject& node) {
  return plugShort(node, "tempTypeId");
}

// The position of the agent's type in `typeIds`; -1 when it is not there.
int typePosition(const MObject& agent, const MIntArray& typeIds) {
  return indexOfInt(static_cast<std::uint16_t>(typeOf(agent)), typeIds);
}

// The narrowing loses nothing for the values passed here, since they were read as shorts before
// they went into the int lists.
void setShort(const MObject& node, const char* name, int value) {
  MPlug plug = namedPlug(node, name);
  if (!plug.isNull()) plug.setValue(static_cast<short>(value));
}

bool decisionSensesCollisions(const MObject& decision) {
  const MPlug active = namedPlug(decision, "active");
  const MPlug inputs = namedPlug(decision, "input");
  if (active.isNull() || inputs.isNull()) return false;
  // Scanning stops at the first inactive input, so with active flags 1, 1, 0, 1 only inputs 0 and
  // 1 are read and a collision text in input 3 does not count.
  for (unsigned i = 0; i < static_cast<unsigned>(kMostScannedInputs); ++i) {
    if (!active.elementByLogicalIndex(i).asBool()) return false;
    // Leaving out the first letter lets both "Collide" and "collide" match.
    if (inputs.elementByLogicalIndex(i).asString().indexW("ollide") >= 0) return true;
  }
  return false;
}

}  // namespace

AgentTypeSettings buildAgentTypeSettings() {
  AgentTypeSettings settings;
  MObjectArray groups;
  settings.boundBoxes = collectBoundBoxJoints(&groups);
  // Every list gets one entry per group in the same pass, so one index serves them all, boundBoxes
  // included.
  for (unsigned i = 0; i < groups.length(); ++i) {
    settings.typeIds.append(plugShort(groups[i], "tempTypeId"));
    settings.colorIds.append(plugShort(groups[i], "colorId"));
    settings.soundFreqs.append(plugShort(groups[i], "soundFreq"));
    settings.soundRanges.append(plugFloat(groups[i], "soundRange"));
  }
  return settings;
}

void applyTypeSettingsToAgent(const MObject& agent, const AgentTypeSettings& settings) {
  const int k = typePosition(agent, settings.typeIds);
  if (k < 0) return;
  const unsigned at = static_cast<unsigned>(k);
  setShort(agent, "colorIndex", settings.colorIds[at]);
  setShort(agent, "soundFreq", settings.soundFreqs[at]);
  float range = settings.soundRanges[at];
  // Written as a negated comparison so that a NaN range also takes the fallback.
  if (!(range >= kSmallestSoundRange)) {
    // A type without its own range hears as far as its bound box reaches across the ground.
    double scale[3] = {1.0, 1.0, 1.0};
    MFnTransform(settings.boundBoxes[at]).getScale(scale);
    // The height scale[1] is left out: a scale of (3, 9, 4) gives a range of 5.
    range = static_cast<float>(std::sqrt(scale[0] * scale[0] + scale[2] * scale[2]));
  }
  MPlug plug = namedPlug(agent, "soundRange");
  if (!plug.isNull()) plug.setValue(range);
}

bool scanCollisionInputs() {
  for (MItDependencyNodes it(MFn::kTransform); !it.isDone(); it.next()) {
    const MObject node = it.item();
    if (!hasTypeId(node, kHrdDecisionTypeId) || readDefaultFlag(node)) continue;
    if (decisionSensesCollisions(node)) return true;
  }
  return false;
}

bool typeHasClothMesh(const MObject& agent) {
  const MObjectArray groups = collectOriginalAgents();
  const int k = typePosition(agent, collectAgentGroupTypeIds());
  // The position comes from one collected list and indexes another, hence the check against the
  // group count as well.
  if (k < 0 || static_cast<unsigned>(k) >= groups.length()) return false;
  MObjectArray upstream;
  collectUpstreamNodes(groups[static_cast<unsigned>(k)], &upstream);
  for (unsigned i = 0; i < upstream.length(); ++i) {
    if (!hasTypeId(upstream[i], kHrdClothTypeId)) continue;
    MObjectArray feeding;
    collectUpstreamNodes(upstream[i], &feeding);
    // The walk starts at the cloth itself; the node after it is what feeds it first.
    if (feeding.length() > 1 && feeding[1].hasFn(MFn::kMesh)) return true;
  }
  return false;
}

bool ResetChoice::withDynamics(const MObject& agent) {
  if (collisionMode_) return !plugBool(agent, "muteDynamic");
  const short type = typeOf(agent);
  // The two lists grow together, so an index found in one is valid in the other. A remembered type
  // skips the costly upstream search.
  for (unsigned i = 0; i < typesMet_.length(); ++i)
    if (typesMet_[i] == type) return typeFlags_[i] != 0;
  const bool cloth = typeHasClothMesh(agent);
  typesMet_.append(type);
  typeFlags_.append(cloth ? 1 : 0);
  return cloth;
}

}  // namespace throng
