#pragma once
/// Kinds of the messages that the SDK sends to its error callback (bit values, so that a mask can
/// select several).

namespace physx {

struct PxErrorCode {
  enum Enum {
    eNO_ERROR = 0,
    eDEBUG_INFO = 1,
    eDEBUG_WARNING = 2,
    eINVALID_PARAMETER = 4,
    eINVALID_OPERATION = 8,
    eOUT_OF_MEMORY = 16,
    eINTERNAL_ERROR = 32,
    eABORT = 64,
    ePERF_WARNING = 128,
    eMASK_ALL = -1
  };
};

}  // namespace physx
