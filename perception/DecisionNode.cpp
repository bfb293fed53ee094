#include "perception/DecisionNode.h"

#include <new>

namespace throng {
namespace {

// Long name, short name, type, default, settings, minimum: in creation order. The array rows
// hold one element per input (`active` … `inputType`) or per output (`outputActive` …).
const AttrRow kRows[] = {
    {"enable", "enb", AttrType::Bool, 1, kChannelBox},
    {"absMode", "absmd", AttrType::Bool},  // ranges entered as the full-membership plateau
    {"default", "def", AttrType::Bool, 0, kChannelBox},
    {"defaultAction", "da", AttrType::String},
    {"active", "atv", AttrType::Bool, 0, kArray},
    {"priority", "pot", AttrType::Short, 0, kArray},
    {"logic", "lgc", AttrType::Short, 0, kArray},  // 0 minimum, 1 maximum, other: |difference|
    {"not", "nt", AttrType::Bool, 0, kArray},
    {"input", "in", AttrType::String, 0, kArray},
    {"inputValueMin", "invMin", AttrType::Float, 0, kArray},
    {"inputInfinityMin", "inInfMin", AttrType::Bool, 0, kArray},
    {"inputValueMax", "invMax", AttrType::Float, 0, kArray},
    {"inputInfinityMax", "inInfMax", AttrType::Bool, 0, kArray},
    {"fuzzyIn", "fin", AttrType::Float, 0, kArray},
    {"fuzzyOut", "fout", AttrType::Float, 0, kArray},
    {"inputType", "inTyp", AttrType::Bool, 0, kArray},  // on: the mean over the values
    {"outputActive", "outAtv", AttrType::Bool, 0, kArray},
    {"output", "out", AttrType::String, 0, kArray},
    {"outputValue", "outv", AttrType::Float, 0, kArray},
    {"outputType", "outTyp", AttrType::Bool, 0, kArray},
    {"outputFilter", "outFlt", AttrType::Short, 0, kArray | kMin, 0},
    {"defuzzType", "dft", AttrType::Short, 0, kArray},  // 0 weighted, 1 strongest, other: strongest x strength
};

MObject gAttributes[sizeof kRows / sizeof kRows[0]];

}  // namespace

const MTypeId HrdDecision::kTypeId(HrdDecision::kTypeIdValue);
const char* const HrdDecision::kTypeName = "HrdDecision";

HrdDecision::~HrdDecision() = default;

void* HrdDecision::creator() {
  return new (std::nothrow) HrdDecision;
}

MStatus HrdDecision::initialize() {
  return createAttributes(kRows, gAttributes);
}

AttrTable HrdDecision::attributeTable() {
  return AttrTable(kRows);
}

}  // namespace throng
