#pragma once
/// A node's data during compute. inputValue brings an attribute up to date (pulling connections
/// and computing dirty outputs); outputValue gives a handle to write without evaluation.

#include <maya/MArrayDataHandle.h>
#include <maya/MDataHandle.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

class MPlug;
class MDGContext;

namespace mhost {
struct Access;
}

class MDataBlock {
 public:
  MDataHandle inputValue(const MPlug& plug, MStatus* status = nullptr);
  MDataHandle inputValue(const MObject& attribute, MStatus* status = nullptr);
  MDataHandle outputValue(const MPlug& plug, MStatus* status = nullptr);
  MDataHandle outputValue(const MObject& attribute, MStatus* status = nullptr);
  MArrayDataHandle inputArrayValue(const MPlug& plug, MStatus* status = nullptr);
  MArrayDataHandle inputArrayValue(const MObject& attribute, MStatus* status = nullptr);
  MArrayDataHandle outputArrayValue(const MPlug& plug, MStatus* status = nullptr);
  MArrayDataHandle outputArrayValue(const MObject& attribute, MStatus* status = nullptr);
  MStatus setClean(const MPlug& plug);
  MStatus setClean(const MObject& attribute);
  bool isClean(const MPlug& plug);
  bool isClean(const MObject& attribute);
  MDGContext context();

 private:
  friend struct mhost::Access;
  friend class MArrayDataBuilder;
  explicit MDataBlock(mhost::Node* node) : node_(node) {}
  mhost::Node* node_;
};
