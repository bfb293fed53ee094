#pragma once
/// Builds the whole contents of an array attribute; MArrayDataHandle::set(builder) replaces the
/// array's elements with the builder's.

#include <maya/MObject.h>
#include <maya/MStatus.h>

#include <memory>

class MDataHandle;
class MArrayDataHandle;
class MDataBlock;

namespace mhost {
struct Access;
class Node;
class Attribute;
struct PlugStore;
}

class MArrayDataBuilder {
 public:
  MArrayDataBuilder();
  MArrayDataBuilder(const MObject& attribute, unsigned int numElements, MStatus* status = nullptr);
  MArrayDataBuilder(MDataBlock* block, const MObject& attribute, unsigned int numElements,
                    MStatus* status = nullptr);
  MArrayDataBuilder(const MArrayDataBuilder& other);
  MArrayDataBuilder& operator=(const MArrayDataBuilder& other);
  ~MArrayDataBuilder();

  MDataHandle addElement(unsigned int index, MStatus* status = nullptr);
  MArrayDataHandle addElementArray(unsigned int index, MStatus* status = nullptr);
  MDataHandle addLast(MStatus* status = nullptr);
  MStatus removeElement(unsigned int index);
  unsigned int elementCount(MStatus* status = nullptr) const;
  MStatus growArray(unsigned int amount);
  MStatus setGrowSize(unsigned int size);

 private:
  friend struct mhost::Access;
  friend class MArrayDataHandle;
  mhost::PlugStore& hostStore() { return *store_; }
  void adopt(mhost::Node* node, const mhost::Attribute* attribute, mhost::PlugStore store);

  mhost::Node* node_ = nullptr;
  const mhost::Attribute* attr_ = nullptr;
  std::shared_ptr<mhost::PlugStore> store_;
};
