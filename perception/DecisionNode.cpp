#include "perception/DecisionNode.h"

#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MObject.h>

namespace throng {

const MTypeId HrdDecision::kTypeId(HrdDecision::kTypeIdValue);
const char* const HrdDecision::kTypeName = "HrdDecision";

void* HrdDecision::creator() {
  return new HrdDecision;
}

const std::vector<DecisionAttributeSpec>& decisionAttributeTable() {
  using K = DecisionAttributeKind;
  // long name, short name, kind, default, array, channel box, minimum 0
  static const std::vector<DecisionAttributeSpec> table = {
      {"enable", "enb", K::kBoolean, 1, false, true, false},
      {"absMode", "absmd", K::kBoolean, 0, false, false, false},
      {"default", "def", K::kBoolean, 0, false, true, false},
      {"defaultAction", "da", K::kString, 0, false, false, false},
      {"active", "atv", K::kBoolean, 0, true, false, false},
      {"priority", "pot", K::kShort, 0, true, false, false},
      {"logic", "lgc", K::kShort, 0, true, false, false},
      {"not", "nt", K::kBoolean, 0, true, false, false},
      {"input", "in", K::kString, 0, true, false, false},
      {"inputValueMin", "invMin", K::kFloat, 0, true, false, false},
      {"inputInfinityMin", "inInfMin", K::kBoolean, 0, true, false, false},
      {"inputValueMax", "invMax", K::kFloat, 0, true, false, false},
      {"inputInfinityMax", "inInfMax", K::kBoolean, 0, true, false, false},
      {"fuzzyIn", "fin", K::kFloat, 0, true, false, false},
      {"fuzzyOut", "fout", K::kFloat, 0, true, false, false},
      {"inputType", "inTyp", K::kBoolean, 0, true, false, false},
      {"outputActive", "outAtv", K::kBoolean, 0, true, false, false},
      {"output", "out", K::kString, 0, true, false, false},
      {"outputValue", "outv", K::kFloat, 0, true, false, false},
      {"outputType", "outTyp", K::kBoolean, 0, true, false, false},
      {"outputFilter", "outFlt", K::kShort, 0, true, false, true},
      {"defuzzType", "dft", K::kShort, 0, true, false, false},
  };
  return table;
}

namespace {

MObject createAttribute(const DecisionAttributeSpec& spec, MStatus* status) {
  if (spec.kind == DecisionAttributeKind::kString) {
    MFnTypedAttribute typed;
    MObject attribute = typed.create(spec.longName, spec.shortName, MFnData::kString, status);
    if (*status) *status = typed.setArray(spec.array);
    return attribute;
  }
  MFnNumericAttribute numeric;
  const MFnNumericData::Type type = spec.kind == DecisionAttributeKind::kBoolean ? MFnNumericData::kBoolean
                                    : spec.kind == DecisionAttributeKind::kShort ? MFnNumericData::kShort
                                                                                 : MFnNumericData::kFloat;
  MObject attribute = numeric.create(spec.longName, spec.shortName, type, spec.defaultValue, status);
  if (*status) *status = numeric.setArray(spec.array);
  if (*status && spec.channelBox) *status = numeric.setChannelBox(true);
  if (*status && spec.nonNegative) *status = numeric.setMin(0.0);
  return attribute;
}

}  // namespace

MStatus HrdDecision::initialize() {
  for (const DecisionAttributeSpec& spec : decisionAttributeTable()) {
    MStatus status;
    MObject attribute = createAttribute(spec, &status);
    if (!status) return status;
    status = addAttribute(attribute);
    if (!status) return status;
  }
  return MS::kSuccess;
}

}  // namespace throng
