#include "physics/PhyJointNode.h"

#include "core/NodeTypeIds.h"

#include <maya/MPoint.h>

#include <new>

namespace throng {
namespace {

using T = AttrType;
constexpr unsigned kLimited = kChannelBox | kMin | kMax;

// Long name, short name, type, default, settings, minimum, maximum: in creation order.
const AttrRow kPhyJointRows[] = {
    {"jointType", "jt", T::Enum, 0, kChannelBox, 0, 0, "ball:shoulder:hinge"},
    {"swingUp", "su", T::Int, 15, kLimited, 2, 172},
    {"swingDw", "ss", T::Int, 15, kLimited, 2, 172},
    {"twistUp", "tu", T::Int, 15, kLimited, 2, 172},
    {"twistDw", "td", T::Int, -15, kLimited, -172, -2},
};

}  // namespace

const MTypeId HrdPhyJoint::kTypeId(HrdPhyJoint::kTypeIdValue);
const char* const HrdPhyJoint::kTypeName = kHrdPhyJointTypeName;

HrdPhyJoint::~HrdPhyJoint() = default;

void* HrdPhyJoint::creator() {
  return new (std::nothrow) HrdPhyJoint;
}

MStatus HrdPhyJoint::initialize() {
  return createAttributes(kPhyJointRows, nullptr);
}

AttrTable HrdPhyJoint::attributeTable() {
  return AttrTable(kPhyJointRows);
}

MStatus HrdPhyJoint::compute(const MPlug&, MDataBlock&) {
  return MS::kSuccess;
}

MBoundingBox HrdPhyJoint::boundingBox() const {
  return MBoundingBox(MPoint(-0.5, -0.5, -0.5), MPoint(0.5, 0.5, 0.5));
}

}  // namespace throng
