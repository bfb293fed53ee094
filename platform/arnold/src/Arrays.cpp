// Arrays of elements with motion keys, and their checked setters and getters.
#include "Internal.h"

#include <cstdlib>
#include <cstring>
#include <limits>

using aihost::Severity;
using aihost::detail::ArrayImpl;
using aihost::detail::log;

namespace aihost::detail {

std::size_t elementSize(AtByte type) {
  switch (type) {
    case AI_TYPE_BOOLEAN:
      return sizeof(bool);
    case AI_TYPE_BYTE:
      return sizeof(AtByte);
    case AI_TYPE_INT:
      return sizeof(int);
    case AI_TYPE_UINT:
      return sizeof(AtUInt32);
    case AI_TYPE_FLOAT:
      return sizeof(float);
    case AI_TYPE_RGB:
      return sizeof(AtRGB);
    case AI_TYPE_VECTOR:
    case AI_TYPE_POINT:
      return sizeof(AtPoint);
    case AI_TYPE_POINT2:
      return sizeof(AtPoint2);
    case AI_TYPE_STRING:
      return sizeof(const char*);
    case AI_TYPE_MATRIX:
      return sizeof(AtMatrix);
  }
  return 0;
}

}  // namespace aihost::detail

namespace {

std::string at(const char* file, int line) {
  return std::string(" (") + (file ? file : "?") + ":" + std::to_string(line) + ")";
}

// The address of element `i` when the array holds `wanted` elements and `i` is inside it;
// otherwise reported and null. A point-like element into a point-like array is taken.
void* element(const AtArray* a, AtUInt32 i, AtByte wanted, bool writing, const char* call, const char* file, int line) {
  if (!a) {
    log(Severity::Error, std::string(call) + ": no array" + at(file, line));
    return nullptr;
  }
  const std::size_t count = static_cast<std::size_t>(a->nelements) * a->nkeys;
  if (i >= count) {
    log(Severity::Error, std::string(call) + ": index " + std::to_string(i) + " is outside the array of " +
                             std::to_string(count) + " elements" + at(file, line));
    return nullptr;
  }
  bool pointIntoVector = wanted == AI_TYPE_POINT && a->type == AI_TYPE_VECTOR;
  bool same = a->type == wanted || pointIntoVector || (wanted == AI_TYPE_VECTOR && a->type == AI_TYPE_POINT);
  if (!same) {
    log(Severity::Error, std::string(call) + ": the array holds " + aihost::typeName(a->type) + " elements, not " +
                             aihost::typeName(wanted) + at(file, line));
    return nullptr;
  }
  if (pointIntoVector && writing) {
    ArrayImpl* impl = static_cast<ArrayImpl*>(const_cast<AtArray*>(a));
    if (!impl->warnedPointIntoVector) {
      impl->warnedPointIntoVector = true;
      log(Severity::Warning, std::string(call) + ": points written into a VECTOR array are taken as vectors" + at(file, line));
    }
  }
  return static_cast<char*>(a->data) + aihost::detail::elementSize(a->type) * i;
}

template <class T>
bool set(AtArray* a, AtUInt32 i, const T& value, AtByte type, const char* call, const char* file, int line) {
  void* slot = element(a, i, type, true, call, file, line);
  if (!slot) return false;
  std::memcpy(slot, &value, sizeof(T));
  return true;
}

template <class T>
T get(const AtArray* a, AtUInt32 i, AtByte type, const char* call, const char* file, int line) {
  T value{};
  const void* slot = element(a, i, type, false, call, file, line);
  if (slot) std::memcpy(&value, slot, sizeof(T));
  return value;
}

}  // namespace

extern "C" {

AtArray* AiArrayAllocate(AtUInt32 nelements, AtByte nkeys, AtByte type) {
  const std::size_t size = aihost::detail::elementSize(type);
  if (size == 0 || nkeys == 0) {
    log(Severity::Error, std::string("AiArrayAllocate: no array of ") + aihost::typeName(type) + " with " +
                             std::to_string(nkeys) + " keys");
    return nullptr;
  }
  const std::size_t count = static_cast<std::size_t>(nelements) * nkeys;
  if (count > std::numeric_limits<std::size_t>::max() / size) return nullptr;
  ArrayImpl* a = new ArrayImpl;
  a->nelements = nelements;
  a->nkeys = nkeys;
  a->type = type;
  a->data = std::calloc(count == 0 ? 1 : count, size);
  if (!a->data) {
    log(Severity::Error, "AiArrayAllocate: out of memory");
    delete a;
    return nullptr;
  }
  if (type == AI_TYPE_STRING) {
    const char** strings = static_cast<const char**>(a->data);
    for (std::size_t k = 0; k < count; ++k) strings[k] = "";
  }
  return a;
}

void AiArrayDestroy(AtArray* array) {
  if (!array) return;
  std::free(array->data);
  delete static_cast<ArrayImpl*>(array);
}

AtArray* AiArrayCopy(const AtArray* array) {
  if (!array) return nullptr;
  AtArray* copy = AiArrayAllocate(array->nelements, array->nkeys, array->type);
  if (!copy) return nullptr;
  const std::size_t count = static_cast<std::size_t>(array->nelements) * array->nkeys;
  if (array->type == AI_TYPE_STRING) {
    for (AtUInt32 i = 0; i < count; ++i) AiArraySetStrFunc(copy, i, static_cast<const char* const*>(array->data)[i], __FILE__, __LINE__);
  } else {
    std::memcpy(copy->data, array->data, count * aihost::detail::elementSize(array->type));
  }
  return copy;
}

bool AiArraySetBoolFunc(AtArray* a, AtUInt32 i, bool v, const char* f, int l) { return set(a, i, v, AI_TYPE_BOOLEAN, "AiArraySetBool", f, l); }
bool AiArraySetByteFunc(AtArray* a, AtUInt32 i, AtByte v, const char* f, int l) { return set(a, i, v, AI_TYPE_BYTE, "AiArraySetByte", f, l); }
bool AiArraySetIntFunc(AtArray* a, AtUInt32 i, int v, const char* f, int l) { return set(a, i, v, AI_TYPE_INT, "AiArraySetInt", f, l); }
bool AiArraySetUIntFunc(AtArray* a, AtUInt32 i, AtUInt32 v, const char* f, int l) { return set(a, i, v, AI_TYPE_UINT, "AiArraySetUInt", f, l); }
bool AiArraySetFltFunc(AtArray* a, AtUInt32 i, float v, const char* f, int l) { return set(a, i, v, AI_TYPE_FLOAT, "AiArraySetFlt", f, l); }
bool AiArraySetPntFunc(AtArray* a, AtUInt32 i, AtPoint v, const char* f, int l) { return set(a, i, v, AI_TYPE_POINT, "AiArraySetPnt", f, l); }
bool AiArraySetVecFunc(AtArray* a, AtUInt32 i, AtVector v, const char* f, int l) { return set(a, i, v, AI_TYPE_VECTOR, "AiArraySetVec", f, l); }
bool AiArraySetPnt2Func(AtArray* a, AtUInt32 i, AtPoint2 v, const char* f, int l) { return set(a, i, v, AI_TYPE_POINT2, "AiArraySetPnt2", f, l); }

bool AiArraySetStrFunc(AtArray* a, AtUInt32 i, const char* v, const char* f, int l) {
  void* slot = element(a, i, AI_TYPE_STRING, true, "AiArraySetStr", f, l);
  if (!slot) return false;
  ArrayImpl* impl = static_cast<ArrayImpl*>(a);
  impl->strings.emplace_back(v ? v : "");
  const char* text = impl->strings.back().c_str();
  std::memcpy(slot, &text, sizeof text);
  return true;
}

bool AiArraySetMtxFunc(AtArray* a, AtUInt32 i, AtMatrix v, const char* f, int l) {
  void* slot = element(a, i, AI_TYPE_MATRIX, true, "AiArraySetMtx", f, l);
  if (!slot) return false;
  std::memcpy(slot, v, sizeof(AtMatrix));
  return true;
}

void AiArrayGetMtxFunc(const AtArray* a, AtUInt32 i, AtMatrix out, const char* f, int l) {
  const void* slot = element(a, i, AI_TYPE_MATRIX, false, "AiArrayGetMtx", f, l);
  if (slot) {
    std::memcpy(out, slot, sizeof(AtMatrix));
  } else {
    std::memset(out, 0, sizeof(AtMatrix));
  }
}

bool AiArrayGetBoolFunc(const AtArray* a, AtUInt32 i, const char* f, int l) { return get<bool>(a, i, AI_TYPE_BOOLEAN, "AiArrayGetBool", f, l); }
AtByte AiArrayGetByteFunc(const AtArray* a, AtUInt32 i, const char* f, int l) { return get<AtByte>(a, i, AI_TYPE_BYTE, "AiArrayGetByte", f, l); }
int AiArrayGetIntFunc(const AtArray* a, AtUInt32 i, const char* f, int l) { return get<int>(a, i, AI_TYPE_INT, "AiArrayGetInt", f, l); }
AtUInt32 AiArrayGetUIntFunc(const AtArray* a, AtUInt32 i, const char* f, int l) { return get<AtUInt32>(a, i, AI_TYPE_UINT, "AiArrayGetUInt", f, l); }
float AiArrayGetFltFunc(const AtArray* a, AtUInt32 i, const char* f, int l) { return get<float>(a, i, AI_TYPE_FLOAT, "AiArrayGetFlt", f, l); }
AtPoint AiArrayGetPntFunc(const AtArray* a, AtUInt32 i, const char* f, int l) { return get<AtPoint>(a, i, AI_TYPE_POINT, "AiArrayGetPnt", f, l); }
AtVector AiArrayGetVecFunc(const AtArray* a, AtUInt32 i, const char* f, int l) { return get<AtVector>(a, i, AI_TYPE_VECTOR, "AiArrayGetVec", f, l); }
AtPoint2 AiArrayGetPnt2Func(const AtArray* a, AtUInt32 i, const char* f, int l) { return get<AtPoint2>(a, i, AI_TYPE_POINT2, "AiArrayGetPnt2", f, l); }

const char* AiArrayGetStrFunc(const AtArray* a, AtUInt32 i, const char* f, int l) {
  const char* text = get<const char*>(a, i, AI_TYPE_STRING, "AiArrayGetStr", f, l);
  return text ? text : "";
}

}  // extern "C"
