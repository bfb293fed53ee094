#include "agent/CompanionNodes.h"

#include "core/GlDraw.h"
#include "core/NodeTypeIds.h"
#include "core/PlugValues.h"

#include <maya/MPoint.h>

#include <new>

namespace throng {
namespace {

using T = AttrType;
constexpr unsigned kShownMin = kChannelBox | kMin;
constexpr unsigned kHiddenArray = kHidden | kArray;

// What the locator draws save around their drawing.
constexpr GLbitfield kLocatorAttributes = GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_PIXEL_MODE_BIT | GL_CURRENT_BIT;
const float kWhite[3] = {1.0f, 1.0f, 1.0f};

// Long name, short name, type, default, settings, minimum, maximum: in creation order.
const AttrRow kAgentGroupRows[] = {
    {"colorId", "cid", T::Short, 0, kMin | kMax, 0, 15},
    {"tempTypeId", "tid", T::Short, 0},
    {"scaleMin", "smi", T::Float, 1.0, kShownMin, 0.01},
    {"scaleMax", "smx", T::Float, 1.0, kShownMin, 0.02},
    {"agentSize", "agts", T::Short, 0, kHidden},
    {"soundFreq", "sndf", T::Short, 1, kShownMin, 0},
    {"soundRange", "sound", T::Float, 0, kShownMin, 0},
    {"smallestRRatio", "smlrr", T::Float, 0.5, kShownMin, 0.01},
    {"visionX", "vsnx", T::Short, 100, kShownMin | kMax, 0, 360},
    {"visionY", "vsny", T::Short, 50, kShownMin | kMax, 0, 360},
    {"density", "dens", T::Float, 1.0, kShownMin, 1.0},
    {"startDelayRand", "stdyr", T::Short, 0, kShownMin, 0},
    {"roadProbe", "rdp", T::Float, 0, kShownMin, 0},
    {"hpMin", "hpmi", T::Float, 20, kShownMin, 0},
    {"mpMin", "mpmi", T::Float, 20, kShownMin, 0},
    {"hpMax", "hpmx", T::Float, 20, kShownMin, 0},
    {"mpMax", "mpmx", T::Float, 20, kShownMin, 0},
    {"avActive", "avact", T::Bool, 0, kHiddenArray},
    {"avNames", "avname", T::String, 0, kHiddenArray},
    {"avMin", "avmi", T::Float, 0, kHiddenArray},
    {"avMax", "avmx", T::Float, 0, kHiddenArray},
    {"groupVar", "grpv", T::Float, 0, kArray},
    {"cdHooked", "cdhkd", T::Bool, 0},
    {"cdNum", "cdnu", T::Short, 0, kHidden},
    {"cdNames", "cdnms", T::String, 0, kHiddenArray},
    {"clothInfo", "cinfo", T::Bool, 0, kArray},
};

const AttrRow kVarGroupRows[] = {
    {"toAgentGroup", "toAG", T::Bool, 0, kHidden},
    {"active", "act", T::Bool, 0, kHiddenArray},
    {"placeId", "plid", T::Short, -1, kHiddenArray},
    {"placeAgentIdStart", "plaidS", T::Int, 0, kHiddenArray},
    {"placeAgentIdEnd", "plaidE", T::Int, 0, kHiddenArray},
};

const AttrRow kVarHostRows[] = {
    {"toAgentGroup", "toAG", T::Bool, 0, kHidden}, {"avActive", "avact", T::Bool, 0, kArray},
    {"avNames", "avns", T::String, 0, kArray},     {"avMin", "avmi", T::Float, 0, kArray},
    {"avMax", "avmx", T::Float, 0, kArray},
};

const AttrRow kSpaceRows[] = {
    {"joinWorld", "jowd", T::Bool, 0},
};

const AttrRow kAgentDummyRows[] = {
    {"typeID", "tid", T::Short, 0, kShownMin | kMax, 0, 999},
    {"agentID", "aid", T::Int, 0, kShownMin | kMax, 0, 999},
};

// A compound takes the row above it as its one child.
const AttrRow kGeoVisInfoRows[] = {
    {"geometryName", "geon", T::String},
    {"actionName", "actn", T::String},
    {"startFrame", "sttf", T::Short, 0},
    {"endFrame", "endf", T::Short, 0},
    {"startFrameSet", "sttfs", T::Short, 0, kArray},
    {"startFrameMaster", "sttfm", T::Compound, 0, kHiddenArray, 0, 0, nullptr, 1},
    {"endFrameSet", "endfs", T::Short, 0, kArray},
    {"endFrameMaster", "endfm", T::Compound, 0, kHiddenArray, 0, 0, nullptr, 1},
    {"rangeCount", "rngc", T::Short, 0, kArray},
};

static_assert(HrdAgentGroup::kTypeIdValue == kHrdAgentGroupTypeId, "the scene look-ups' id");
static_assert(HrdSpace::kTypeIdValue == kHrdSpaceTypeId, "the scene look-ups' id");
static_assert(HrdBoundBox::kTypeIdValue == kHrdBoundBoxTypeId, "the scene look-ups' id");

MBoundingBox box(double x0, double y0, double z0, double x1, double y1, double z1) {
  return MBoundingBox(MPoint(x0, y0, z0), MPoint(x1, y1, z1));
}

}  // namespace

// ---- Transform kinds ----

const MTypeId HrdAgentGroup::kTypeId(HrdAgentGroup::kTypeIdValue);
const char* const HrdAgentGroup::kTypeName = "HrdAgentGroup";
HrdAgentGroup::~HrdAgentGroup() = default;
void* HrdAgentGroup::creator() {
  return new (std::nothrow) HrdAgentGroup;
}
MStatus HrdAgentGroup::initialize() {
  return createAttributes(kAgentGroupRows, nullptr);
}
AttrTable HrdAgentGroup::attributeTable() {
  return AttrTable(kAgentGroupRows);
}

const MTypeId HrdVarGroup::kTypeId(HrdVarGroup::kTypeIdValue);
const char* const HrdVarGroup::kTypeName = "HrdVarGroup";
HrdVarGroup::~HrdVarGroup() = default;
void* HrdVarGroup::creator() {
  return new (std::nothrow) HrdVarGroup;
}
MStatus HrdVarGroup::initialize() {
  return createAttributes(kVarGroupRows, nullptr);
}
AttrTable HrdVarGroup::attributeTable() {
  return AttrTable(kVarGroupRows);
}

const MTypeId HrdVarHost::kTypeId(HrdVarHost::kTypeIdValue);
const char* const HrdVarHost::kTypeName = "HrdVarHost";
HrdVarHost::~HrdVarHost() = default;
void* HrdVarHost::creator() {
  return new (std::nothrow) HrdVarHost;
}
MStatus HrdVarHost::initialize() {
  return createAttributes(kVarHostRows, nullptr);
}
AttrTable HrdVarHost::attributeTable() {
  return AttrTable(kVarHostRows);
}

const MTypeId HrdSpace::kTypeId(HrdSpace::kTypeIdValue);
const char* const HrdSpace::kTypeName = "HrdSpace";
HrdSpace::~HrdSpace() = default;
void* HrdSpace::creator() {
  return new (std::nothrow) HrdSpace;
}
MStatus HrdSpace::initialize() {
  return createAttributes(kSpaceRows, nullptr);
}
AttrTable HrdSpace::attributeTable() {
  return AttrTable(kSpaceRows);
}

// ---- Locator kinds ----

const MTypeId HrdAgentDummy::kTypeId(HrdAgentDummy::kTypeIdValue);
const char* const HrdAgentDummy::kTypeName = "HrdAgentDummy";
HrdAgentDummy::~HrdAgentDummy() = default;
void* HrdAgentDummy::creator() {
  return new (std::nothrow) HrdAgentDummy;
}
MStatus HrdAgentDummy::initialize() {
  return createAttributes(kAgentDummyRows, nullptr);
}
AttrTable HrdAgentDummy::attributeTable() {
  return AttrTable(kAgentDummyRows);
}
MStatus HrdAgentDummy::compute(const MPlug&, MDataBlock&) {
  return MS::kSuccess;
}
void HrdAgentDummy::draw(M3dView& view, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus status) {
  setDrawColorFromIndex(drawColor_, plugShort(thisMObject(), "typeID"));
  view.beginGL();
  {
    GlAttributeScope attributes(kLocatorAttributes);
    GlMatrixScope matrix;
    glTranslatef(0.0f, 2.0f, 0.0f);
    glScalef(1.0f, 2.0f, 1.0f);
    glColor3fv(isSelectedStatus(status) ? kWhite : drawColor_);
    drawWireCube(2.0f);
  }
  view.endGL();
}
MBoundingBox HrdAgentDummy::boundingBox() const {
  return box(-1.0, 0.0, -1.0, 1.0, 4.0, 1.0);
}

const MTypeId HrdBoundBox::kTypeId(HrdBoundBox::kTypeIdValue);
const char* const HrdBoundBox::kTypeName = "HrdBoundBox";
HrdBoundBox::~HrdBoundBox() = default;
void* HrdBoundBox::creator() {
  return new (std::nothrow) HrdBoundBox;
}
MStatus HrdBoundBox::compute(const MPlug&, MDataBlock&) {
  return MS::kSuccess;
}
void HrdBoundBox::draw(M3dView& view, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus status) {
  static const float kBoxColour[3] = {0.6f, 0.9f, 0.4f};
  view.beginGL();
  {
    GlAttributeScope attributes(kLocatorAttributes);
    GlMatrixScope matrix;
    glColor3fv(isSelectedStatus(status) ? kWhite : kBoxColour);
    drawWireCube(1.0f);
  }
  view.endGL();
}
MBoundingBox HrdBoundBox::boundingBox() const {
  return box(-0.5, -0.5, -0.5, 0.5, 0.5, 0.5);
}

// ---- Dependency kinds ----

const MTypeId HrdSkin::kTypeId(HrdSkin::kTypeIdValue);
const char* const HrdSkin::kTypeName = "HrdSkin";
HrdSkin::~HrdSkin() = default;
void* HrdSkin::creator() {
  return new (std::nothrow) HrdSkin;
}
MStatus HrdSkin::compute(const MPlug&, MDataBlock&) {
  return MS::kSuccess;
}

const MTypeId HrdGeoVisInfo::kTypeId(HrdGeoVisInfo::kTypeIdValue);
const char* const HrdGeoVisInfo::kTypeName = "HrdGeoVisInfo";
HrdGeoVisInfo::~HrdGeoVisInfo() = default;
void* HrdGeoVisInfo::creator() {
  return new (std::nothrow) HrdGeoVisInfo;
}
MStatus HrdGeoVisInfo::initialize() {
  return createAttributes(kGeoVisInfoRows, nullptr);
}
AttrTable HrdGeoVisInfo::attributeTable() {
  return AttrTable(kGeoVisInfoRows);
}
MStatus HrdGeoVisInfo::compute(const MPlug&, MDataBlock&) {
  return MS::kSuccess;
}

}  // namespace throng
