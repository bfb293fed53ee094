#include "world/TerrainZoneNodes.h"

#include "core/NodeTypeIds.h"

#include <new>

namespace throng {
namespace {

using T = AttrType;

const AttrRow kTerrainRows[] = {
    {"terrain", "trn", T::Mesh},
    {"dynamicFriction", "df", T::Float, 0.5},
    {"staticFriction", "sf", T::Float, 0.5},
    {"restitution", "rt", T::Float, 0.5},
    {"isAnim", "isa", T::Bool, 0},
    {"isPlane", "isp", T::Bool, 0},
};

const AttrRow kZoneRows[] = {
    {"inTerrain", "terr", T::Mesh},
    {"zoneGeo", "zng", T::Mesh},
    {"zoneID", "znid", T::Short, 0, kChannelBox | kMin, 0},
    {"autoRepelDistance", "repdt", T::Float, 0, kChannelBox | kMin, 0},
    {"_UpdateZoneMsg", "urm", T::Bool, 0},
};

static_assert(HrdTerrain::kTypeIdValue == kHrdTerrainTypeId, "the scene look-ups' id");
static_assert(HrdZone::kTypeIdValue == kHrdZoneTypeId, "the scene look-ups' id");

}  // namespace

const MTypeId HrdTerrain::kTypeId(HrdTerrain::kTypeIdValue);
const char* const HrdTerrain::kTypeName = "HrdTerrain";

HrdTerrain::~HrdTerrain() = default;

void* HrdTerrain::creator() {
  return new (std::nothrow) HrdTerrain;
}

MStatus HrdTerrain::initialize() {
  return createAttributes(kTerrainRows, nullptr);
}

AttrTable HrdTerrain::attributeTable() {
  return AttrTable(kTerrainRows);
}

MStatus HrdTerrain::compute(const MPlug&, MDataBlock&) {
  return MS::kSuccess;
}

const MTypeId HrdZone::kTypeId(HrdZone::kTypeIdValue);
const char* const HrdZone::kTypeName = "HrdZone";

HrdZone::~HrdZone() = default;

void* HrdZone::creator() {
  return new (std::nothrow) HrdZone;
}

MStatus HrdZone::initialize() {
  return createAttributes(kZoneRows, nullptr);
}

AttrTable HrdZone::attributeTable() {
  return AttrTable(kZoneRows);
}

MStatus HrdZone::compute(const MPlug&, MDataBlock&) {
  return MS::kSuccess;
}

void HrdZone::draw(M3dView&, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) {}

}  // namespace throng
