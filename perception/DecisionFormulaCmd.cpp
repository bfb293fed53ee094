#include "perception/DecisionFormulaCmd.h"

#include "perception/DecisionFormula.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>

#include <vector>

namespace throng {

namespace {

// The leading active inputs of the node; none when it lacks the decision's input attributes.
std::vector<FormulaInput> leadingActiveInputs(const MObject& node) {
  std::vector<FormulaInput> inputs;
  MFnDependencyNode fn;
  if (!fn.setObject(node)) return inputs;
  MStatus a, p, l, n;
  const MPlug active = fn.findPlug("active", true, &a);
  const MPlug priority = fn.findPlug("priority", true, &p);
  const MPlug logic = fn.findPlug("logic", true, &l);
  const MPlug negated = fn.findPlug("not", true, &n);
  if (!a || !p || !l || !n) return inputs;
  for (unsigned int j = 0; active.elementByLogicalIndex(j).asBool(); ++j) {
    FormulaInput input;
    input.priority = priority.elementByLogicalIndex(j).asShort();
    input.logic = logic.elementByLogicalIndex(j).asShort();
    input.negated = negated.elementByLogicalIndex(j).asBool();
    inputs.push_back(input);
  }
  return inputs;
}

}  // namespace

MStatus HrdParseDecisionCmd::doIt(const MArgList&) {
  MSelectionList selection;
  MGlobal::getActiveSelectionList(selection);
  MObject node;
  if (selection.length() > 0) selection.getDependNode(0, node);
  setResult(MString(decisionFormula(leadingActiveInputs(node)).c_str()));
  return MS::kSuccess;
}

void* HrdParseDecisionCmd::creator() {
  return new HrdParseDecisionCmd;
}

}  // namespace throng
