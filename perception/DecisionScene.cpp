#include "perception/DecisionScene.h"

#include "agent/SimulationContext.h"
#include "motion/SceneActionTables.h"
#include "perception/DecisionNode.h"

#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>
#include <maya/MString.h>

#include <algorithm>

namespace throng {

namespace {

// Element `index` of an array attribute; an element never set reads as the attribute's default.
class ArrayReader {
 public:
  ArrayReader(const MFnDependencyNode& node, const char* name) : plug_(node.findPlug(name, true)) {}

  bool exists() const { return !plug_.isNull(); }
  bool asBool(unsigned int index) const { return exists() && plug_.elementByLogicalIndex(index).asBool(); }
  int16_t asShort(unsigned int index) const {
    return exists() ? plug_.elementByLogicalIndex(index).asShort() : 0;
  }
  float asFloat(unsigned int index) const {
    return exists() ? plug_.elementByLogicalIndex(index).asFloat() : 0.0f;
  }
  std::string asString(unsigned int index) const {
    return exists() ? std::string(plug_.elementByLogicalIndex(index).asString().asChar()) : std::string();
  }

 private:
  MPlug plug_;
};

bool readBool(const MFnDependencyNode& node, const char* name, bool fallback) {
  const MPlug plug = node.findPlug(name, true);
  return plug.isNull() ? fallback : plug.asBool();
}

// The leading elements of `active` that are set.
unsigned int countActive(const ArrayReader& active) {
  unsigned int count = 0;
  while (active.asBool(count)) ++count;
  return count;
}

std::vector<DecisionOutput> readOutputs(const MFnDependencyNode& fn) {
  const ArrayReader active(fn, "outputActive"), word(fn, "output"), value(fn, "outputValue"),
      type(fn, "outputType"), filter(fn, "outputFilter"), defuzz(fn, "defuzzType");
  std::vector<DecisionOutput> outputs(countActive(active));
  for (unsigned int j = 0; j < outputs.size(); ++j) {
    DecisionOutput& out = outputs[j];
    out.word = word.asString(j);
    out.value = value.asFloat(j);
    out.type = type.asShort(j);
    out.filter = filter.asShort(j);
    out.defuzzType = defuzz.asShort(j);
  }
  return outputs;
}

}  // namespace

std::vector<std::string> readLeadingActiveTexts(const MObject& node, const char* activeAttribute,
                                                const char* textAttribute, unsigned int limit) {
  std::vector<std::string> texts;
  MStatus status;
  const MFnDependencyNode fn(node, &status);
  if (!status) return texts;
  const ArrayReader active(fn, activeAttribute), text(fn, textAttribute);
  for (unsigned int i = 0; i < limit && active.asBool(i); ++i) texts.push_back(text.asString(i));
  return texts;
}

DecisionNodeSettings readDecisionSettings(const MObject& node) {
  DecisionNodeSettings settings;
  MStatus status;
  const MFnDependencyNode fn(node, &status);
  if (!status) return settings;
  settings.enabled = readBool(fn, "enable", true);
  settings.absoluteMode = readBool(fn, "absMode", false);
  const ArrayReader active(fn, "active"), priority(fn, "priority"), logic(fn, "logic"), negated(fn, "not"),
      keyword(fn, "input"), minimum(fn, "inputValueMin"), openBelow(fn, "inputInfinityMin"),
      maximum(fn, "inputValueMax"), openAbove(fn, "inputInfinityMax"), fuzzyIn(fn, "fuzzyIn"),
      fuzzyOut(fn, "fuzzyOut"), type(fn, "inputType");
  settings.inputs.resize(countActive(active));
  for (unsigned int i = 0; i < settings.inputs.size(); ++i) {
    DecisionInput& in = settings.inputs[i];
    in.negated = negated.asBool(i);
    in.keyword = keyword.asString(i);
    in.minimum = minimum.asFloat(i);
    in.openBelow = openBelow.asBool(i);
    in.maximum = maximum.asFloat(i);
    in.openAbove = openAbove.asBool(i);
    in.fuzzyIn = fuzzyIn.asFloat(i);
    in.fuzzyOut = fuzzyOut.asFloat(i);
    in.priority = priority.asShort(i);
    in.logic = logic.asShort(i);
    in.type = type.asShort(i);
  }
  settings.outputs = readOutputs(fn);
  return settings;
}

void compileDecisionNode(CompiledDecision* record, const MObject& node, uint8_t* unknownTextFlag) {
  record->decisionNode = node;
  compileDecisionSettings(readDecisionSettings(node), record, unknownTextFlag);
}

DecisionTreeAccess<MObject> sceneDecisionAccess() {
  DecisionTreeAccess<MObject> access;
  access.isDecision = [](const MObject& node) {
    MStatus status;
    const MFnDependencyNode fn(node, &status);
    return status && fn.typeId() == HrdDecision::kTypeId;
  };
  access.children = [](const MObject& node) {
    std::vector<MObject> children;
    MStatus status;
    const MFnDagNode fn(node, &status);
    if (!status) return children;
    const unsigned int count = fn.childCount();
    for (unsigned int i = 0; i < count; ++i) children.push_back(fn.child(i));
    return children;
  };
  access.compile = [](const MObject& node, CompiledDecisionData* record, uint8_t* unknownTextFlag) {
    compileDecisionSettings(readDecisionSettings(node), record, unknownTextFlag);
  };
  return access;
}

DefaultDecision compileDefaultDecision(const MObject& node, const std::vector<std::string>& actionNames,
                                       const MObjectArray& actionNodes) {
  DefaultDecision result;
  MStatus status;
  const MFnDependencyNode fn(node, &status);
  if (!status) return result;
  compileDefaultOutputs(readOutputs(fn), &result.outputs);
  const MPlug actionPlug = fn.findPlug("defaultAction", true);
  const MString action = actionPlug.isNull() ? MString() : actionPlug.asString();
  if (action.length() == 0) return result;
  // The first action of that name decides, even when its node is gone.
  const auto found = std::find(actionNames.begin(), actionNames.end(), std::string(action.asChar()));
  const size_t index = static_cast<size_t>(found - actionNames.begin());
  if (found == actionNames.end() || index >= actionNodes.length() || actionNodes[static_cast<unsigned>(index)].isNull()) {
    return result;
  }
  result.defaultAction = actionNodes[static_cast<unsigned>(index)];
  result.hasDefaultAction = true;
  return result;
}

void compileDecisionOutputs(SimulationContext* context, unsigned int typeCount) {
  const size_t tables = std::min({context->defaultOutputNames.size(), context->defaultOutputValues.size(),
                                  context->defaultOutputTypes.size(), context->defaultDefuzzTypes.size(),
                                  context->actionTypes.size(),
                                  static_cast<size_t>(context->typeDefaultDecision.length()),
                                  static_cast<size_t>(context->typeDefaultAction.length()),
                                  static_cast<size_t>(context->typeHasDefaultAction.length())});
  const unsigned int count = static_cast<unsigned int>(std::min<size_t>(typeCount, tables));
  for (unsigned int t = 0; t < count; ++t) {
    const MObject node = context->typeDefaultDecision[t];
    if (node.isNull()) continue;
    const AgentTypeActions& actions = context->actionTypes[t];
    const DefaultDecision d = compileDefaultDecision(node, actions.tables.typeActionNames, actions.actions);
    for (size_t j = 0; j < d.outputs.words.size(); ++j) {
      context->defaultOutputNames[t].append(MString(d.outputs.words[j].c_str()));
      context->defaultOutputValues[t].append(d.outputs.values[j]);
      context->defaultOutputTypes[t].append(d.outputs.types[j]);
      context->defaultDefuzzTypes[t].append(d.outputs.defuzzTypes[j]);
    }
    if (d.hasDefaultAction) {
      context->typeDefaultAction[t] = d.defaultAction;
      context->typeHasDefaultAction[t] = 1;
    }
  }
}

}  // namespace throng
