#pragma once
/// Function set over a dependency node: name, type, attributes and plugs.

#include <maya/MFnBase.h>
#include <maya/MPlug.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

class MPxNode;
class MPlugArray;

class MFnDependencyNode : public MFnBase {
 public:
  enum MAttrClass { kLocalDynamicAttr = 1, kNormalAttr, kExtensionAttr, kInvalidAttr };

  MFnDependencyNode() = default;
  explicit MFnDependencyNode(const MObject& object, MStatus* status = nullptr);
  MFn::Type type() const override { return MFn::kDependencyNode; }
  MStatus setObject(const MObject& object) override;

  /// Creates a node of a registered type; a taken name is changed by the host's clash rule.
  MObject create(const MTypeId& typeId, MStatus* status = nullptr);
  MObject create(const MTypeId& typeId, const MString& name, MStatus* status = nullptr);
  MObject create(const MString& typeName, MStatus* status = nullptr);
  MObject create(const MString& typeName, const MString& name, MStatus* status = nullptr);

  MTypeId typeId(MStatus* status = nullptr) const;
  MString typeName(MStatus* status = nullptr) const;
  MString name(MStatus* status = nullptr) const;
  MString setName(const MString& name, bool createNamespace = false, MStatus* status = nullptr);
  MString pluginName(MStatus* status = nullptr) const;
  MPxNode* userNode(MStatus* status = nullptr) const;

  /// The plug of an attribute named by its long or short name (a constant-time look-up).
  MPlug findPlug(const MString& attrName, bool wantNetworkedPlug, MStatus* status = nullptr) const;
  MPlug findPlug(const MString& attrName, MStatus* status = nullptr) const;
  MPlug findPlug(const MObject& attribute, bool wantNetworkedPlug, MStatus* status = nullptr) const;
  MPlug findPlug(const MObject& attribute, MStatus* status = nullptr) const;

  unsigned int attributeCount(MStatus* status = nullptr) const;
  /// Static attributes in the order the type added them, then dynamic ones in the order added.
  MObject attribute(unsigned int index, MStatus* status = nullptr) const;
  MObject attribute(const MString& attrName, MStatus* status = nullptr) const;
  MAttrClass attributeClass(const MObject& attribute, MStatus* status = nullptr) const;
  bool hasAttribute(const MString& name, MStatus* status = nullptr) const;
  MStatus addAttribute(const MObject& attribute);
  MStatus removeAttribute(const MObject& attribute);
  MStatus getConnections(MPlugArray& array) const;

  MStatus setDoNotWrite(bool flag);
  bool canBeWritten(MStatus* status = nullptr) const;
  bool isFromReferencedFile(MStatus* status = nullptr) const;
  bool isLocked(MStatus* status = nullptr) const;
  MStatus setLocked(bool locked);
  bool isDefaultNode(MStatus* status = nullptr) const;
  bool isShared(MStatus* status = nullptr) const { return isDefaultNode(status); }

  static MString classification(const MString& nodeTypeName);

 protected:
  mhost::Node* node() const;
};
