// Arrays: `nelements` elements per motion key, `nkeys` keys, of one element type. Key k holds the
// elements at indices k * nelements to (k + 1) * nelements - 1 of the setters and getters.
#pragma once

#include <ai_types.h>
#include <ai_vector.h>

struct AtArray {
  void* data;
  AtUInt32 nelements;
  AtByte nkeys;
  AtByte type;
};

/// A new array of `nelements` x `nkeys` zeroed elements of `type` (AI_TYPE_*); null (with an error
/// message) for a type arrays cannot hold or a key count of 0. The caller owns it until it hands it
/// to AiNodeSetArray.
AI_API AtArray* AiArrayAllocate(AtUInt32 nelements, AtByte nkeys, AtByte type);
AI_API void AiArrayDestroy(AtArray* array);
AI_API AtArray* AiArrayCopy(const AtArray* array);

/// The setters and getters check the index and the element type: a wrong one is reported and
/// nothing is written (the setters answer false; the getters answer zero). A point written into a
/// vector array is taken, with one warning per array.
AI_API bool AiArraySetBoolFunc(AtArray* a, AtUInt32 i, bool value, const char* file, int line);
AI_API bool AiArraySetByteFunc(AtArray* a, AtUInt32 i, AtByte value, const char* file, int line);
AI_API bool AiArraySetIntFunc(AtArray* a, AtUInt32 i, int value, const char* file, int line);
AI_API bool AiArraySetUIntFunc(AtArray* a, AtUInt32 i, AtUInt32 value, const char* file, int line);
AI_API bool AiArraySetFltFunc(AtArray* a, AtUInt32 i, float value, const char* file, int line);
AI_API bool AiArraySetPntFunc(AtArray* a, AtUInt32 i, AtPoint value, const char* file, int line);
AI_API bool AiArraySetVecFunc(AtArray* a, AtUInt32 i, AtVector value, const char* file, int line);
AI_API bool AiArraySetPnt2Func(AtArray* a, AtUInt32 i, AtPoint2 value, const char* file, int line);
AI_API bool AiArraySetStrFunc(AtArray* a, AtUInt32 i, const char* value, const char* file, int line);
AI_API bool AiArraySetMtxFunc(AtArray* a, AtUInt32 i, AtMatrix value, const char* file, int line);

AI_API bool AiArrayGetBoolFunc(const AtArray* a, AtUInt32 i, const char* file, int line);
AI_API AtByte AiArrayGetByteFunc(const AtArray* a, AtUInt32 i, const char* file, int line);
AI_API int AiArrayGetIntFunc(const AtArray* a, AtUInt32 i, const char* file, int line);
AI_API AtUInt32 AiArrayGetUIntFunc(const AtArray* a, AtUInt32 i, const char* file, int line);
AI_API float AiArrayGetFltFunc(const AtArray* a, AtUInt32 i, const char* file, int line);
AI_API AtPoint AiArrayGetPntFunc(const AtArray* a, AtUInt32 i, const char* file, int line);
AI_API AtVector AiArrayGetVecFunc(const AtArray* a, AtUInt32 i, const char* file, int line);
AI_API AtPoint2 AiArrayGetPnt2Func(const AtArray* a, AtUInt32 i, const char* file, int line);
AI_API const char* AiArrayGetStrFunc(const AtArray* a, AtUInt32 i, const char* file, int line);
/// Copies the matrix into `out` (zeros when the index or type is wrong).
AI_API void AiArrayGetMtxFunc(const AtArray* a, AtUInt32 i, AtMatrix out, const char* file, int line);

#define AiArraySetBool(a, i, v) AiArraySetBoolFunc(a, i, v, __AI_FILE__, __AI_LINE__)
#define AiArraySetByte(a, i, v) AiArraySetByteFunc(a, i, v, __AI_FILE__, __AI_LINE__)
#define AiArraySetInt(a, i, v) AiArraySetIntFunc(a, i, v, __AI_FILE__, __AI_LINE__)
#define AiArraySetUInt(a, i, v) AiArraySetUIntFunc(a, i, v, __AI_FILE__, __AI_LINE__)
#define AiArraySetFlt(a, i, v) AiArraySetFltFunc(a, i, v, __AI_FILE__, __AI_LINE__)
#define AiArraySetPnt(a, i, v) AiArraySetPntFunc(a, i, v, __AI_FILE__, __AI_LINE__)
#define AiArraySetVec(a, i, v) AiArraySetVecFunc(a, i, v, __AI_FILE__, __AI_LINE__)
#define AiArraySetPnt2(a, i, v) AiArraySetPnt2Func(a, i, v, __AI_FILE__, __AI_LINE__)
#define AiArraySetStr(a, i, v) AiArraySetStrFunc(a, i, v, __AI_FILE__, __AI_LINE__)
#define AiArraySetMtx(a, i, v) AiArraySetMtxFunc(a, i, v, __AI_FILE__, __AI_LINE__)
#define AiArrayGetBool(a, i) AiArrayGetBoolFunc(a, i, __AI_FILE__, __AI_LINE__)
#define AiArrayGetByte(a, i) AiArrayGetByteFunc(a, i, __AI_FILE__, __AI_LINE__)
#define AiArrayGetInt(a, i) AiArrayGetIntFunc(a, i, __AI_FILE__, __AI_LINE__)
#define AiArrayGetUInt(a, i) AiArrayGetUIntFunc(a, i, __AI_FILE__, __AI_LINE__)
#define AiArrayGetFlt(a, i) AiArrayGetFltFunc(a, i, __AI_FILE__, __AI_LINE__)
#define AiArrayGetPnt(a, i) AiArrayGetPntFunc(a, i, __AI_FILE__, __AI_LINE__)
#define AiArrayGetVec(a, i) AiArrayGetVecFunc(a, i, __AI_FILE__, __AI_LINE__)
#define AiArrayGetPnt2(a, i) AiArrayGetPnt2Func(a, i, __AI_FILE__, __AI_LINE__)
#define AiArrayGetStr(a, i) AiArrayGetStrFunc(a, i, __AI_FILE__, __AI_LINE__)
#define AiArrayGetMtx(a, i, out) AiArrayGetMtxFunc(a, i, out, __AI_FILE__, __AI_LINE__)
