#pragma once
// The brain trace: what the marked agent's brain did in one feedback pass, for the brain viewer,
// which reads nothing but the scene's HrdAgentInfo node (AgentInfoNode.h).
//
// The feedback pass builds an empty BrainTraceRecord; the decision evaluation and the output
// application append to it, the pass sets the action state, collectTraceNames() fills the names
// and depths, the agent appends its bones (takeBoneList), and writeBrainTrace() writes it all into
// the info node, making one when the scene has none.
//
// Layout on the node, lists from logical index 0: the decision lists (desNdNames, desDepths,
// nbInEach, nbOutEach), the term lists (inNsOfNds, inVsOfNds, inRsOfNds), the output lists
// (outNsOfNds, outVsOfNds) and the result lists (resultNames, resultVs) each end with one
// terminator element: "_END_" for texts, -1 for integers, -555.555 for floats. blendA and blendAct
// run to nbBlend, feelCollide and feelField to nbBone. Elements past a terminator or count are left
// as an earlier, longer trace wrote them. Main thread only.

#include <maya/MObject.h>
#include <maya/MObjectArray.h>

#include <string>
#include <vector>

namespace throng {

struct FeedbackBoneList;

/// The terminators of the info node's lists.
constexpr const char* kTraceEndText = "_END_";
constexpr short kTraceEndInt = -1;
constexpr float kTraceEndFloat = -555.555f;

struct BrainTraceRecord {
  bool dynamic = false;  ///< the agent is in dynamics: only `dynAct` is written (on)

  MObjectArray decisionNodes;        ///< every decision entered, in evaluation order
  std::vector<std::string> decisionNames;  ///< collectTraceNames: base names ("_decision_")
  std::vector<int> decisionDepths;   ///< collectTraceNames: HrdDecision ancestors; {-1} for none entered
  std::vector<int> inputCounts;      ///< per decision entered, its inputs (0 without)
  std::vector<int> outputCounts;     ///< per decision entered, its outputs
  std::vector<std::string> inputNames;  ///< per term evaluated, its keyword
  std::vector<float> inputTruths;    ///< its truth after `not`, 0 to 1
  std::vector<float> inputValues;    ///< the first value sensed, 0 when none
  std::vector<std::string> outputNames;  ///< per decision entered, its non-empty output words
  std::vector<float> outputValues;   ///< their compiled values
  int resultCount = 0;               ///< collectTraceNames: the number of result values
  std::vector<std::string> resultNames;  ///< applied words that isTransformOutput accepts
  std::vector<float> resultValues;   ///< the values applied for them

  float phase = 0.0f;
  bool inTransition = false;
  MObject currentAction;
  MObject nextAction;
  std::string currentActionName;  ///< collectTraceNames: base name ("_action_")
  std::string nextActionName;
  MObjectArray blendActions;
  std::vector<std::string> blendActionNames;  ///< collectTraceNames
  std::vector<float> blendWeights;

  std::string boneStructure;  ///< the agent's bones, "name#" each, indented by depth
  std::vector<int> feelCollide;
  std::vector<int> feelField;
};

/// The applied output words the trace records: "tx", "ty", "tz", "rx", "ry", "rz",
/// "dynamics.active", "dynamics.active.force", "bodyDynamics.active", and words holding
/// ":dynamics.active" or ":dynamics.detach" after their first character.
bool isTransformOutput(const std::string& word);

/// Fills the result count, the decision names and depths (a single -1 when no decision was
/// entered, which leaves the action names empty too), the action names and the blend action names
/// from what the record holds.
void collectTraceNames(BrainTraceRecord* record);

/// The agent's bone list (SkeletonBuild.h) into the record's bone fields.
void takeBoneList(const FeedbackBoneList& bones, BrainTraceRecord* record);

/// Writes the record into the scene's first HrdAgentInfo node, made (by type id, named by the
/// host) when there is none. Answers the node; null when it could not be found or made.
MObject writeBrainTrace(const BrainTraceRecord& record);

}  // namespace throng
