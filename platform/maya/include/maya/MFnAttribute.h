#pragma once
/// Function set over an attribute: names and flags. Flags default to the host's: readable,
/// writable, connectable, storable, not keyable, not hidden, not an array.

#include <maya/MFnBase.h>
#include <maya/MString.h>

namespace mhost {
class Attribute;
}

class MFnAttribute : public MFnBase {
 public:
  enum DisconnectBehavior { kDelete, kReset, kNothing };

  MFnAttribute() = default;
  explicit MFnAttribute(const MObject& object, MStatus* status = nullptr);
  MFn::Type type() const override { return MFn::kAttribute; }
  MStatus setObject(const MObject& object) override;

  MString name() const;
  MString shortName() const;
  MString niceNameOverride() const;
  MStatus setNiceNameOverride(const MString& name);
  MObject parent(MStatus* status = nullptr) const;

  bool isReadable(MStatus* status = nullptr) const;
  bool isWritable(MStatus* status = nullptr) const;
  bool isConnectable(MStatus* status = nullptr) const;
  bool isStorable(MStatus* status = nullptr) const;
  bool isCached(MStatus* status = nullptr) const;
  bool isArray(MStatus* status = nullptr) const;
  bool isKeyable(MStatus* status = nullptr) const;
  bool isHidden(MStatus* status = nullptr) const;
  bool isChannelBoxFlagSet(MStatus* status = nullptr) const;
  bool isUsedAsColor(MStatus* status = nullptr) const;
  bool isIndexMatters(MStatus* status = nullptr) const;
  bool isWorldSpace(MStatus* status = nullptr) const;
  bool isInternal(MStatus* status = nullptr) const;
  bool usesArrayDataBuilder(MStatus* status = nullptr) const;
  bool isDynamic(MStatus* status = nullptr) const;

  MStatus setReadable(bool state);
  MStatus setWritable(bool state);
  MStatus setConnectable(bool state);
  MStatus setStorable(bool state);
  MStatus setCached(bool state);
  MStatus setArray(bool state);
  MStatus setKeyable(bool state);
  MStatus setHidden(bool state);
  MStatus setChannelBox(bool state);
  MStatus setUsedAsColor(bool state);
  MStatus setIndexMatters(bool state);
  MStatus setWorldSpace(bool state);
  MStatus setInternal(bool state);
  MStatus setUsesArrayDataBuilder(bool state);
  MStatus setAffectsAppearance(bool state);
  MStatus setRenderSource(bool state);
  MStatus setDisconnectBehavior(DisconnectBehavior behavior);
  MStatus setAffectsWorldSpace(bool state) { return setWorldSpace(state); }

 protected:
  mhost::Attribute* attr() const;
  /// Makes a new attribute of the given kind and points this set at it.
  mhost::Attribute* makeAttribute(int kind, MFn::Type fnType, const MString& longName, const MString& shortName);
};
