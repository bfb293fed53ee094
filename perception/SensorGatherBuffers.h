#pragma once
// SensorGatherBuffers: what the sensors of one solver step need from inside agent nodes and other
// nodes, fetched by message pulls on the main thread before the decision pass (SensorGathering.h)
// and read by agent index from the decision tasks, which may not pull messages.
//
// Per-agent lists hold one entry per agent of the step's context, in agent-index order, when
// their gather family is raised for the step, and nothing otherwise; the sensors read a list only
// for inputs of its family and treat a missing entry as nothing sensed. The named families keep
// one list per agent in a list array that exists only when the family is raised (null
// otherwise). The record owns everything it holds; it lives for one solver step (or one brain
// feedback pass), and dropping it releases everything (releaseBrainTables() does so early).

#include <maya/MFloatVector.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace throng {

/// One list per agent.
template <class T>
using PerAgentLists = std::unique_ptr<std::vector<std::vector<T>>>;

struct SensorGatherBuffers {
  // Named-bone ground: per agent the bone names of its type's "bone:ground" inputs that the agent
  // has, with each bone's world matrix (channel code 10), and the inverse world matrix of the
  // agent transform's parent, which brings them into the frame of the agent's recorded matrix.
  PerAgentLists<std::string> groundBoneNames;
  PerAgentLists<MMatrix> groundBoneMatrices;
  std::vector<MMatrix> groundFrameInverses;

  // Formation target (code 17): 1 with a target; its formation node; its point index, -1 when
  // the formation is not among the context's formations.
  std::vector<int32_t> ftpHasTarget;
  std::vector<MObject> ftpFormations;
  std::vector<int32_t> ftpPointIndices;

  std::vector<MFloatVector> agentVelocities;  ///< per-frame displacement (code 6)
  std::vector<MFloatVector> rotationRates;    ///< per-frame rotation channels (code 6)
  std::vector<MFloatVector> soundVelocities;  ///< per-frame displacement of every agent, for closing speeds
  std::vector<int32_t> rbdCollided;           ///< 1 after a rigid-body hit (code 8)
  std::vector<float> hpValues, mpValues, noiseValues;
  std::vector<std::string> currentActionNames;  ///< base name of the current action ("_action_")
  std::vector<std::string> actionGroupNames;    ///< `group` of the current action
  /// Crossroad values; kNoTrafficValue when the agent senses none.
  std::vector<float> trafficX, trafficOX, trafficGreen, trafficEnter;
  std::vector<int32_t> collideAnyHits;  ///< 1 when a whole-agent collision test hit
  /// Names tested by "riCollideAt:" and "collideAt:" (the "ri" form first), 1 or 0 per name.
  PerAgentLists<std::string> collideAtNames;
  PerAgentLists<int32_t> collideAtHits;
  /// Names tested by "riCollideBy:" and "collideBy:".
  PerAgentLists<std::string> collideByNames;
  PerAgentLists<int32_t> collideByHits;
  /// The variables, attributes and script results the agent answered, name by name.
  PerAgentLists<std::string> brainVarNames;
  PerAgentLists<float> brainVarValues;
  PerAgentLists<std::string> agentVarNames;
  PerAgentLists<float> agentVarValues;
  PerAgentLists<std::string> boneAttrNames;
  PerAgentLists<float> boneAttrValues;
  PerAgentLists<std::string> scriptTexts;  ///< as written in the input, before substitution
  PerAgentLists<float> scriptResults;
  std::vector<int32_t> agentIds, typeIds, placeIds, placeAgentIds;
  /// The master agent: found by the upstream walk (1) or not (0), and the local matrix of the
  /// master's transform (the identity without a master).
  std::vector<int32_t> masterFound;
  std::vector<MMatrix> masterMatrices;
  std::vector<float> speeds;  ///< code 23
  std::vector<float> phases;  ///< code 32

  /// Frees the list arrays and empties every list, leaving the record as constructed.
  void releaseBrainTables();
};

/// The crossroad value of an agent that senses none.
constexpr float kNoTrafficValue = -99999.0f;

/// The entry of `list` for `agent`, or null when the list holds none for it (its family was not
/// gathered in this step).
template <class T>
const T* gatheredEntry(const std::vector<T>& list, size_t agent) {
  return agent < list.size() ? &list[agent] : nullptr;
}
/// The agent's list of a list array, or null when the array was not made or holds none for it.
template <class T>
const std::vector<T>* gatheredList(const PerAgentLists<T>& lists, size_t agent) {
  return lists && agent < lists->size() ? &(*lists)[agent] : nullptr;
}

}  // namespace throng
