#pragma once
/// Collision filtering: the data a shape carries for filtering, and the shader that decides, for a
/// pair of shapes whose bounds meet, whether and how the pair collides.

#include <foundation/PxFlags.h>
#include <foundation/PxSimpleTypes.h>

namespace physx {

/// Four application-defined words; the extensions' default shader reads word0 as a collision group.
struct PxFilterData {
  PxU32 word0, word1, word2, word3;

  constexpr PxFilterData() : word0(0), word1(0), word2(0), word3(0) {}
  constexpr PxFilterData(PxU32 w0, PxU32 w1, PxU32 w2, PxU32 w3)
      : word0(w0), word1(w1), word2(w2), word3(w3) {}
  bool operator==(const PxFilterData& o) const {
    return word0 == o.word0 && word1 == o.word1 && word2 == o.word2 && word3 == o.word3;
  }
  bool operator!=(const PxFilterData& o) const { return !(*this == o); }
};

/// What the SDK knows of each object of a pair: its kind in the low bits, flags above.
typedef PxU32 PxFilterObjectAttributes;

struct PxFilterObjectType {
  enum Enum {
    eRIGID_STATIC,
    eRIGID_DYNAMIC,
    ePARTICLE_SYSTEM,
    ePARTICLE_FLUID,
    eARTICULATION,
    eCLOTH,
    eMAX_TYPE_COUNT = 16
  };
};

struct PxFilterObjectFlag {
  enum Enum {
    eKINEMATIC = (1 << 4),  ///< a kinematic rigid dynamic actor
    eTRIGGER = (1 << 5)
  };
};

/// The kind of an object of a pair (the low bits of its attributes).
inline PxFilterObjectType::Enum PxGetFilterObjectType(PxFilterObjectAttributes attributes) {
  return static_cast<PxFilterObjectType::Enum>(attributes & (PxFilterObjectType::eMAX_TYPE_COUNT - 1));
}
inline bool PxFilterObjectIsKinematic(PxFilterObjectAttributes attributes) {
  return (attributes & PxFilterObjectFlag::eKINEMATIC) != 0;
}

/// The shader's verdict on a pair.
struct PxFilterFlag {
  enum Enum {
    eDEFAULT = 0,         ///< keep the pair and let it collide as the pair flags say
    eKILL = (1 << 0),     ///< drop the pair until the bounds separate again
    eSUPPRESS = (1 << 1)  ///< keep the pair but ignore it until its filter data changes
  };
};
typedef PxFlags<PxFilterFlag::Enum, PxU16> PxFilterFlags;

/// How a kept pair is handled.
struct PxPairFlag {
  enum Enum {
    eRESOLVE_CONTACTS = (1 << 0),  ///< the solver keeps the two apart
    eCONTACT_DEFAULT = eRESOLVE_CONTACTS
  };
};
typedef PxFlags<PxPairFlag::Enum, PxU16> PxPairFlags;

/// The filter shader: decides a pair from the two objects' attributes and filter data; sets
/// `pairFlags` for kept pairs. `constantBlock` is the scene description's shader data (may be null).
typedef PxFilterFlags (*PxSimulationFilterShader)(PxFilterObjectAttributes attributes0,
                                                  PxFilterData filterData0,
                                                  PxFilterObjectAttributes attributes1,
                                                  PxFilterData filterData1, PxPairFlags& pairFlags,
                                                  const void* constantBlock, PxU32 constantBlockSize);

}  // namespace physx
