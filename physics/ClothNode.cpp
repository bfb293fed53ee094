#include "physics/ClothNode.h"

#include "core/NodeTypeIds.h"

#include <new>

namespace throng {
namespace {

using T = AttrType;

static_assert(HrdCloth::kTypeIdValue == kHrdClothTypeId, "the scene look-ups' id");

// Long name, short name, type, default, settings: in creation order. A compound takes the row
// above it as its one child.
const AttrRow kClothRows[] = {
    {"clothInfo", "cinfo", T::Bool},
    {"cloth", "clo", T::Mesh},
    {"attachPoints", "aps", T::Int, 0, kArray},
    {"boneIds", "bids", T::Int, 0, kArray},
    {"boneIdsArray", "bidsa", T::Compound, 0, kArray, 0, 0, nullptr, 1},
    {"weights", "wgts", T::Float, 0, kArray},
    {"weightsArray", "wgtsa", T::Compound, 0, kArray, 0, 0, nullptr, 1},
    {"points", "pnts", T::Float, 0, kArray},
    {"nbPoints", "nbpnt", T::Int},
    {"nbInfList", "nbinfs", T::Int, 0, kArray},
    {"nbMatrice", "nbmat", T::Short},
    {"binePreMats", "bpmats", T::Float, 0, kArray},
};

}  // namespace

const MTypeId HrdCloth::kTypeId(HrdCloth::kTypeIdValue);
const char* const HrdCloth::kTypeName = "HrdCloth";

HrdCloth::~HrdCloth() = default;

void* HrdCloth::creator() {
  return new (std::nothrow) HrdCloth;
}

MStatus HrdCloth::initialize() {
  return createAttributes(kClothRows, nullptr);
}

AttrTable HrdCloth::attributeTable() {
  return AttrTable(kClothRows);
}

}  // namespace throng
