#pragma once
/// The shapes a rigid actor can be made of. A geometry is a small value describing one shape in its
/// own space; a PxShape holds a copy of it.

#include <foundation/PxSimpleTypes.h>

namespace physx {

struct PxGeometryType {
  enum Enum {
    eSPHERE,
    ePLANE,
    eCAPSULE,
    eBOX,
    eCONVEXMESH,
    eTRIANGLEMESH,
    eHEIGHTFIELD,
    eGEOMETRY_COUNT,
    eINVALID = -1
  };
};

class PxGeometry {
 public:
  PxGeometryType::Enum getType() const { return mType; }

 protected:
  explicit PxGeometry(PxGeometryType::Enum type) : mType(type) {}
  PxGeometryType::Enum mType;
};

}  // namespace physx
