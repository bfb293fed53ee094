#include "perception/AgentInfoNode.h"

#include <new>

namespace throng {
namespace {

// Long name, short name, type, default, flags. Lists are array attributes addressed by logical
// index; their layout (terminators, counts) is the brain trace's.
const AttrRow kRows[] = {
    {"agentName", "agtN", AttrType::String, 0, kHidden | kNotStored},
    {"dynAct", "dyat", AttrType::Bool, 0, kHidden | kNotStored},
    {"desNdNames", "dnns", AttrType::String, 0, kArray | kHidden | kNotStored},
    {"desDepths", "ddts", AttrType::Short, -1, kArray | kHidden | kNotStored},
    {"nbInEach", "nie", AttrType::Short, 0, kArray | kHidden | kNotStored},
    {"nbOutEach", "noe", AttrType::Short, 0, kArray | kHidden | kNotStored},
    {"inNsOfNds", "inons", AttrType::String, 0, kArray | kHidden | kNotStored},
    {"inVsOfNds", "ivons", AttrType::Float, 0, kArray | kHidden | kNotStored},
    {"inRsOfNds", "irons", AttrType::Float, 0, kArray | kHidden | kNotStored},
    {"outNsOfNds", "onons", AttrType::String, 0, kArray | kHidden | kNotStored},
    {"outVsOfNds", "ovons", AttrType::Float, 0, kArray | kHidden | kNotStored},
    {"nbResult", "nrt", AttrType::Short, 0, kNotStored},
    {"resultNames", "rnms", AttrType::String, 0, kArray | kHidden | kNotStored},
    {"resultVs", "rves", AttrType::Float, 0, kArray | kHidden | kNotStored},
    {"phase", "pha", AttrType::Float, 0, kHidden | kNotStored},
    {"currentA", "curA", AttrType::String, 0, kHidden | kNotStored},
    {"targetA", "tgaA", AttrType::String, 0, kHidden | kNotStored},
    {"nextA", "nxtA", AttrType::String, 0, kHidden | kNotStored},
    {"inTrans", "itns", AttrType::Bool, 0, kHidden | kNotStored},
    {"nbBlend", "nbbld", AttrType::Short, 0, kHidden | kNotStored},
    {"blendA", "bndA", AttrType::String, 0, kArray | kHidden | kNotStored},
    {"blendAct", "bndact", AttrType::Float, 0, kArray | kHidden | kNotStored},
    {"boneStruct", "bstr", AttrType::String, 0, kHidden | kNotStored},
    {"feelCollide", "flcd", AttrType::Short, 0, kArray | kHidden | kNotStored},
    {"feelField", "flfd", AttrType::Short, 0, kArray | kHidden | kNotStored},
    {"nbBone", "nbb", AttrType::Short, 0, kHidden | kNotStored},
};

MObject gAttributes[sizeof kRows / sizeof kRows[0]];

}  // namespace

const MTypeId HrdAgentInfo::kTypeId(HrdAgentInfo::kTypeIdValue);
const char* const HrdAgentInfo::kTypeName = "HrdAgentInfo";

HrdAgentInfo::~HrdAgentInfo() = default;

void* HrdAgentInfo::creator() {
  return new (std::nothrow) HrdAgentInfo;
}

MStatus HrdAgentInfo::initialize() {
  return createAttributes(kRows, gAttributes);
}

AttrTable HrdAgentInfo::attributeTable() {
  return AttrTable(kRows);
}

}  // namespace throng
