/*
 * Answers type questions about a handle, treating an object that is still held but no longer alive
 * just like an empty handle.
 */
#include <maya/MObject.h>

#include <maya/MObjectHandle.h>
#include <mayahost/Object.h>

#include <functional>

const MObject MObject::kNullObj;

bool MObject::isNull() const { return !object_ || !object_->isAlive(); }

MFn::Type MObject::apiType() const { return isNull() ? MFn::kInvalid : object_->apiType(); }

bool MObject::hasFn(MFn::Type type) const { return !isNull() && object_->hasFn(type); }

const char* MObject::apiTypeStr() const { return mhost::fnName(apiType()); }

unsigned int MObjectHandle::hashCode() const {
  // Hashes the object's address, so handles to one object agree.
  return static_cast<unsigned int>(std::hash<const void*>()(mhost::objectOf(object_)));
}
