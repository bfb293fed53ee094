#pragma once
// Decision nodes of the scene compiled into records: the attributes of an HrdDecision node read
// once through its plugs and handed to the host-free compiler. Main thread only, outside the
// decision pass.

#include "perception/BrainDecisions.h"
#include "perception/CompiledDecision.h"
#include "perception/DecisionCompiler.h"

#include <maya/MObject.h>
#include <maya/MObjectArray.h>

#include <cstdint>
#include <string>
#include <vector>

namespace throng {

struct SimulationContext;

/// A decision node compiled for one agent type; holds a handle to the node, which may be read for
/// the brain trace as long as the node exists.
using CompiledDecision = BasicCompiledDecision<MObject>;

/// The switches and the leading active inputs and outputs of a decision node (an element of
/// `active` or `outputActive` that was never set ends its list). A node without the attributes
/// reads as an enabled decision without inputs or outputs.
DecisionNodeSettings readDecisionSettings(const MObject& node);

/// The texts of the leading elements of the array attribute `textAttribute` whose element of
/// `activeAttribute` is set, at most `limit` of them (an element never set ends the run). Empty for
/// a node without the attributes.
std::vector<std::string> readLeadingActiveTexts(const MObject& node, const char* activeAttribute,
                                                const char* textAttribute, unsigned int limit);

/// Compiles one decision node into a freshly made record; `*unknownTextFlag` is raised for input
/// text that no keyword family claims.
void compileDecisionNode(CompiledDecision* record, const MObject& node, uint8_t* unknownTextFlag);

/// The scene's DAG as the brain compiler sees it: decision nodes are HrdDecision nodes (by type
/// id), children come in the DAG's child order, and each decision is compiled with
/// compileDecisionNode's reading. Use with compileBrainDecisions.
DecisionTreeAccess<MObject> sceneDecisionAccess();

/// What the default decision of an agent type gives the type.
struct DefaultDecision {
  DefaultDecisionOutputs outputs;
  MObject defaultAction;  ///< null when the node names no action of the type
  bool hasDefaultAction = false;
};

/// Reads the outputs and the default action of an agent type's default decision node.
/// `actionNames` (base names) and `actionNodes` are the type's actions, position for position; a
/// `defaultAction` text that names none of them, or whose node is null, leaves the type without
/// a default action.
DefaultDecision compileDefaultDecision(const MObject& node, const std::vector<std::string>& actionNames,
                                       const MObjectArray& actionNodes);

/// For each of the first `typeCount` agent types of the step: appends the outputs of the type's
/// default decision (`typeDefaultDecision`; a type without one is passed over) to the context's
/// default-output tables (words, values scaled as the compiler scales them, output types,
/// defuzzification types), and when its `defaultAction` names one of the type's actions
/// (`actionTypes`) sets `typeDefaultAction` and `typeHasDefaultAction`. The tables must have been
/// allocated (allocateTypeTables); types beyond them are passed over. Main thread, before the
/// decision pass.
void compileDecisionOutputs(SimulationContext* context, unsigned int typeCount);

}  // namespace throng
