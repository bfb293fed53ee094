#include "cache/BakeGeoNode.h"

#include <new>

namespace throng {

namespace {

using BakeAttr = AttrType;

// In the order the type adds them; `geoData` comes with its compound `geoDataRoot`.
const AttrRow kBakeGeoRows[] = {
    {"geoId", "geoi", BakeAttr::Short, 0, kHidden | kNotStored},
    {"length", "len", BakeAttr::Short, 0, kHidden},
    {"actionList", "actlt", BakeAttr::String, 0, kHidden | kArray},
    {"nbPoints", "nbpt", BakeAttr::Int, 0, kHidden},
    {"geoData", "geod", BakeAttr::Float, 0, kHidden | kArray},
    {"geoDataRoot", "geodr", BakeAttr::Compound, 0, kHidden | kArray, 0, 0, nullptr, 1},
    {"geoLink", "geolk", BakeAttr::Bool, 0},
};

}  // namespace

const MTypeId HrdBakeGeo::kTypeId(HrdBakeGeo::kTypeIdValue);
const char* const HrdBakeGeo::kTypeName = "HrdBakeGeo";

HrdBakeGeo::~HrdBakeGeo() = default;

void* HrdBakeGeo::creator() {
  return new (std::nothrow) HrdBakeGeo;
}

MStatus HrdBakeGeo::initialize() {
  return createAttributes(kBakeGeoRows, nullptr);
}

AttrTable HrdBakeGeo::attributeTable() {
  return AttrTable(kBakeGeoRows);
}

}  // namespace throng
