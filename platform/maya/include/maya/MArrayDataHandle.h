#pragma once
/// A handle on an array attribute instance in a data block: walks its existing elements in
/// ascending logical order.

#include <maya/MArrayDataBuilder.h>
#include <maya/MDataHandle.h>
#include <maya/MStatus.h>

namespace mhost {
struct Access;
}

class MArrayDataHandle {
 public:
  MArrayDataHandle() = default;
  MArrayDataHandle(const MDataHandle& arrayHandle);  // NOLINT: implicit as in the host

  unsigned int elementCount(MStatus* status = nullptr);
  unsigned int elementIndex(MStatus* status = nullptr);
  MStatus next();
  MStatus jumpToElement(unsigned int logicalIndex);
  MStatus jumpToArrayElement(unsigned int position);
  MDataHandle inputValue(MStatus* status = nullptr);
  MDataHandle outputValue(MStatus* status = nullptr);
  MArrayDataHandle inputArrayValue(MStatus* status = nullptr);
  MArrayDataHandle outputArrayValue(MStatus* status = nullptr);
  MArrayDataBuilder builder(MStatus* status = nullptr);
  MStatus set(const MArrayDataBuilder& builder);
  MStatus setAllClean();
  MStatus setClean();

 private:
  friend struct mhost::Access;
  friend class MDataBlock;
  MArrayDataHandle(mhost::Node* node, const mhost::Attribute* attribute, mhost::PlugStore* store);
  mhost::PlugStore* current(MStatus* status);

  mhost::Node* node_ = nullptr;
  const mhost::Attribute* attr_ = nullptr;
  mhost::PlugStore* store_ = nullptr;
  unsigned int position_ = 0;
};
