#include "perception/BrainTrace.h"

#include "agent/SkeletonBuild.h"
#include "core/NodeTypeIds.h"
#include "core/SceneGraph.h"
#include "core/SceneLookups.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MPlug.h>

#include <algorithm>

namespace throng {

namespace {

const char* const kDecisionMarker = "_decision_";
const char* const kActionMarker = "_action_";

std::string baseName(const MObject& node, const char* marker) {
  return nodeBaseName(node, marker).asChar();
}

MObject findOrMakeInfoNode() {
  const MTypeId id(kHrdAgentInfoTypeId);
  for (MItDependencyNodes it; !it.isDone(); it.next()) {
    const MObject node = it.item();
    if (MFnDependencyNode(node).typeId() == id) return node;
  }
  MStatus status;
  MObject made = MFnDependencyNode().create(id, &status);
  return status ? made : MObject();
}

// Writes into one attribute of the info node; a missing plug writes nothing.
class InfoWriter {
 public:
  explicit InfoWriter(const MObject& node) : fn_(node) {}

  MPlug plug(const char* name) const { return fn_.findPlug(name, true); }

  void setBool(const char* name, bool value) const { plug(name).setBool(value); }
  void setShort(const char* name, int value) const { plug(name).setShort(static_cast<short>(value)); }
  void setFloat(const char* name, float value) const { plug(name).setFloat(value); }
  void setString(const char* name, const std::string& value) const { plug(name).setString(value.c_str()); }

  /// Elements 0 to n - 1, then the terminator at n (when given).
  void texts(const char* name, const std::vector<std::string>& values, const char* end) const {
    const MPlug list = plug(name);
    if (list.isNull()) return;
    unsigned int i = 0;
    for (; i < values.size(); ++i) list.elementByLogicalIndex(i).setString(values[i].c_str());
    if (end) list.elementByLogicalIndex(i).setString(end);
  }
  void shorts(const char* name, const std::vector<int>& values, bool terminated) const {
    const MPlug list = plug(name);
    if (list.isNull()) return;
    unsigned int i = 0;
    for (; i < values.size(); ++i) list.elementByLogicalIndex(i).setShort(static_cast<short>(values[i]));
    if (terminated) list.elementByLogicalIndex(i).setShort(kTraceEndInt);
  }
  void floats(const char* name, const std::vector<float>& values, bool terminated, size_t count) const {
    const MPlug list = plug(name);
    if (list.isNull()) return;
    unsigned int i = 0;
    for (; i < count && i < values.size(); ++i) list.elementByLogicalIndex(i).setFloat(values[i]);
    if (terminated) list.elementByLogicalIndex(i).setFloat(kTraceEndFloat);
  }

 private:
  MFnDependencyNode fn_;
};

bool holdsAfterFirst(const std::string& word, const char* part) {
  const size_t at = word.find(part);
  return at != std::string::npos && at > 0;
}

}  // namespace

bool isTransformOutput(const std::string& word) {
  static const char* const kWords[] = {"tx", "ty", "tz", "rx", "ry", "rz", "dynamics.active",
                                       "dynamics.active.force", "bodyDynamics.active"};
  for (const char* w : kWords) {
    if (word == w) return true;
  }
  return holdsAfterFirst(word, ":dynamics.active") || holdsAfterFirst(word, ":dynamics.detach");
}

void collectTraceNames(BrainTraceRecord* record) {
  record->resultCount = static_cast<int>(record->resultValues.size());
  if (record->decisionNodes.length() == 0) {
    record->decisionDepths.push_back(-1);
    return;
  }
  const MTypeId decisionId(kHrdDecisionTypeId);
  MObjectArray ancestors;
  for (unsigned int d = 0; d < record->decisionNodes.length(); ++d) {
    const MObject& node = record->decisionNodes[d];
    record->decisionNames.push_back(baseName(node, kDecisionMarker));
    collectAncestors(node, &ancestors);
    int depth = 0;
    for (unsigned int a = 0; a < ancestors.length(); ++a) {
      if (MFnDependencyNode(ancestors[a]).typeId() == decisionId) ++depth;
    }
    record->decisionDepths.push_back(depth);
  }
  record->currentActionName = baseName(record->currentAction, kActionMarker);
  record->nextActionName = baseName(record->nextAction, kActionMarker);
  for (unsigned int b = 0; b < record->blendActions.length(); ++b) {
    record->blendActionNames.push_back(baseName(record->blendActions[b], kActionMarker));
  }
}

void takeBoneList(const FeedbackBoneList& bones, BrainTraceRecord* record) {
  record->boneStructure += bones.boneText.asChar();
  for (unsigned int i = 0; i < bones.collideFlags.length(); ++i) record->feelCollide.push_back(bones.collideFlags[i]);
  for (unsigned int i = 0; i < bones.fieldFlags.length(); ++i) record->feelField.push_back(bones.fieldFlags[i]);
}

MObject writeBrainTrace(const BrainTraceRecord& record) {
  const MObject node = findOrMakeInfoNode();
  if (node.isNull()) return node;
  const InfoWriter w(node);
  w.setBool("dynAct", record.dynamic);
  if (record.dynamic) return node;
  w.texts("desNdNames", record.decisionNames, kTraceEndText);
  w.shorts("desDepths", record.decisionDepths, true);
  w.shorts("nbInEach", record.inputCounts, true);
  w.shorts("nbOutEach", record.outputCounts, true);
  w.texts("inNsOfNds", record.inputNames, kTraceEndText);
  w.floats("inVsOfNds", record.inputTruths, true, record.inputTruths.size());
  w.floats("inRsOfNds", record.inputValues, true, record.inputValues.size());
  w.texts("outNsOfNds", record.outputNames, kTraceEndText);
  w.floats("outVsOfNds", record.outputValues, true, record.outputValues.size());
  w.setShort("nbResult", record.resultCount);
  w.texts("resultNames", record.resultNames, kTraceEndText);
  w.floats("resultVs", record.resultValues, true, record.resultValues.size());
  w.setFloat("phase", record.phase);
  w.setString("currentA", record.currentActionName);
  w.setString("nextA", record.nextActionName);
  w.setBool("inTrans", record.inTransition);
  const size_t blends = record.blendActionNames.size();
  w.setShort("nbBlend", static_cast<int>(blends));
  w.texts("blendA", record.blendActionNames, nullptr);
  w.floats("blendAct", record.blendWeights, false, blends);
  w.setString("boneStruct", record.boneStructure);
  const size_t bones = record.feelCollide.size();
  w.shorts("feelCollide", record.feelCollide, false);
  std::vector<int> field(record.feelField.begin(), record.feelField.begin() + std::min(bones, record.feelField.size()));
  field.resize(bones, 0);
  w.shorts("feelField", field, false);
  w.setShort("nbBone", static_cast<int>(bones));
  return node;
}

}  // namespace throng
