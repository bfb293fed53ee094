#pragma once
/// An attribute definition: what MFn*Attribute function sets create and node types add.

#include <maya/MObject.h>
#include <mayahost/Value.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mhost {

class NodeClass;
class Node;

enum class AttrKind { Numeric, Typed, Enum, Compound, Matrix, Unit, Message, LightData, Generic };

class Attribute : public Object {
 public:
  MFn::Type apiType() const override { return fnType; }
  bool hasFn(MFn::Type type) const override { return type == MFn::kAttribute || Object::hasFn(type); }
  Attribute* asAttribute() override { return this; }

  MFn::Type fnType = MFn::kAttribute;
  AttrKind kind = AttrKind::Numeric;
  std::string longName;
  std::string shortName;
  std::string niceName;
  int numericType = 0;  ///< MFnNumericData::Type of numeric attributes (and of their children)
  int dataType = 0;     ///< MFnData::Type of typed attributes
  int unitType = 0;     ///< MFnUnitAttribute::Type of unit attributes
  bool floatMatrix = false;
  Value defaultValue;   ///< empty: zero / "" / identity / null data
  bool hasMin = false, hasMax = false, hasSoftMin = false, hasSoftMax = false;
  double minValue = 0, maxValue = 0, softMin = 0, softMax = 0;
  std::vector<std::pair<std::string, short>> enumFields;

  // Flags; the host's defaults.
  bool readable = true;
  bool writable = true;
  bool connectable = true;
  bool storable = true;
  bool hidden = false;
  bool keyable = false;
  bool array = false;
  bool channelBox = false;
  bool cached = true;
  bool usesArrayDataBuilder = false;
  bool usedAsColor = false;
  bool indexMatters = true;
  bool worldSpace = false;
  bool internal = false;
  bool affectsAppearance = false;
  bool renderSource = false;

  // Tree of compound attributes.
  Attribute* parent = nullptr;
  int childPosition = -1;
  /// The place of a transform's component value (translateX …) among a node's kept
  /// TransformComponents; -1 for every other attribute.
  int componentSlot = -1;
  /// What a node must notice when this top-level attribute's store is asked for (Node::topStore):
  /// kHoldsComponent, its store holds a componentSlot value (itself or its children);
  /// kComponentTarget, a component's change dirties it (Node::componentTargetsDirty).
  enum StoreWatch : unsigned char { kHoldsComponent = 1, kComponentTarget = 2 };
  unsigned char storeWatch = 0;
  std::vector<std::shared_ptr<Attribute>> children;

  // Placement once added to a node type (or, for a dynamic attribute, to one node).
  const NodeClass* ownerClass = nullptr;
  Node* dynamicOwner = nullptr;
  /// A dynamic attribute the node added while it was being made (its postConstructor): making
  /// the node again makes it, so scene files hold only its values.
  bool madeWithNode = false;
  int index = -1;
  /// From the top-level ancestor down to this attribute.
  std::vector<Attribute*> path;
  /// How many array attributes lie on `path` (this one included).
  int arrayDepth = 0;

  bool isCompound() const { return !children.empty() || kind == AttrKind::Compound; }
  bool isAncestorOf(const Attribute* other) const;
  void rebuildPath();
  /// Attribute's name as the host prints it in a plug name (long or short form).
  const std::string& name(bool useLong) const { return useLong || shortName.empty() ? longName : shortName; }
};

using AttributePtr = std::shared_ptr<Attribute>;

/// The attribute behind an MObject, or null when the object is not an attribute.
inline Attribute* attributeOf(const MObject& object) {
  Object* o = mhost::objectOf(object);
  return o ? o->asAttribute() : nullptr;
}

}  // namespace mhost
