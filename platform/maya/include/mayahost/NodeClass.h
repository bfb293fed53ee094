#pragma once
/// Node types, commands and tool contexts known to the host, with the plug-in that owns each.

#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>
#include <mayahost/Attribute.h>
#include <mayahost/NameTable.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class MPxNode;
class MSyntax;
class MPxTransformationMatrix;

namespace mhost {

class PluginRecord;
class Node;
struct PlugRef;

using CreatorFunction = void* (*)();
using InitializeFunction = MStatus (*)();
using SyntaxFunction = MSyntax (*)();

/// Hook through which built-in node types run their behaviour without an MPxNode of their own.
using BuiltinCreator = std::function<MPxNode*()>;

/// Behaviour that a host layer gives a type on top of its attributes (the DAG's matrices), kept
/// by every type derived from it, plug-in types included.
struct HostHooks {
  /// Computes a plug the host owns before the node's own compute is asked; answers false for
  /// plugs it leaves to the node.
  std::function<bool(const PlugRef&)> compute;
  /// Called when a plug of the node has changed or become dirty, to dirty what depends on it
  /// outside the node's affects and connections.
  std::function<void(const PlugRef&)> spread;
  /// Outputs that no attribute of the node affects (computed from outside the node).
  std::vector<Attribute*> outputs;
};

/// Shared, so that node records (and through them the plugs of the type's attributes) keep the
/// type alive after it is deregistered.
class NodeClass : public std::enable_shared_from_this<NodeClass> {
 public:
  std::string name;
  MTypeId id;
  int kind = 0;  ///< MPxNode::Type of plug-in types
  MFn::Type fnType = MFn::kDependencyNode;
  CreatorFunction creator = nullptr;
  BuiltinCreator builtinCreator;
  InitializeFunction initialize = nullptr;
  CreatorFunction matrixCreator = nullptr;
  MTypeId matrixId;
  std::string classification;
  const NodeClass* base = nullptr;
  PluginRecord* plugin = nullptr;  ///< null for the host's own types
  bool isDag = false;
  bool isAbstract = false;
  HostHooks host;

  /// Every attribute in the order the type added it; inherited ones first.
  std::vector<AttributePtr> attributes;
  NameTable lookup;  ///< long and short names
  /// affects[i]: attributes that attribute i affects directly.
  std::vector<std::vector<Attribute*>> affects;

  // Derived when the type is finished (finalize()).
  std::vector<std::vector<Attribute*>> dirtyTargets;  ///< what a change of attribute i dirties
  std::vector<char> isOutput;                         ///< something affects the attribute
  /// storeSlots[i]: where a node keeps the store of attribute i (top-level attributes only, in
  /// order); -1 for a child, whose value lives in its top-level ancestor's store.
  std::vector<std::int32_t> storeSlots;
  std::size_t storeCount = 0;  ///< the type's top-level attributes

  Attribute* find(std::string_view name) const { return lookup.find(name); }
  /// As find(name), with `hash` = nameHash(name).
  Attribute* find(std::string_view name, std::uint64_t hash) const { return lookup.find(name, hash); }
  int attributeCount() const { return static_cast<int>(attributes.size()); }

  /// Adds an attribute (and its children) to this type. Fails on a name clash.
  MStatus addAttribute(const AttributePtr& attribute);
  MStatus addAffects(Attribute* whenChanges, Attribute* isAffected);
  /// Copies the attributes and affects of `from` (the type's base).
  void inheritFrom(const NodeClass& from);
  void finalize();
};

struct CommandRecord {
  std::string name;
  CreatorFunction creator = nullptr;
  SyntaxFunction syntax = nullptr;
  PluginRecord* plugin = nullptr;
  bool isContext = false;
  /// Host's own commands run through this instead of a creator.
  std::function<void*()> builtinCreator;
};

/// Everything registered in this process.
class Registry {
 public:
  static Registry& instance();

  NodeClass* findClass(const std::string& name) const;
  NodeClass* findClass(MTypeId id) const;
  MStatus addClass(std::unique_ptr<NodeClass> cls);
  MStatus removeClass(MTypeId id);
  MStatus removeClass(const std::string& name);
  std::vector<NodeClass*> classes() const;

  CommandRecord* findCommand(const std::string& name) const;
  MStatus addCommand(const CommandRecord& record);
  MStatus removeCommand(const std::string& name, bool isContext);
  std::vector<const CommandRecord*> commands() const;

  /// The type being registered; MPxNode::addAttribute and attributeAffects act on it.
  NodeClass* initializing = nullptr;

 private:
  std::vector<std::shared_ptr<NodeClass>> classes_;
  std::unordered_map<std::string, NodeClass*> byName_;
  std::unordered_map<unsigned int, NodeClass*> byId_;
  std::vector<std::unique_ptr<CommandRecord>> commands_;
};

/// Registers the host's own node types once (called by the first scene).
void ensureBuiltinTypes();
/// Adds a group of built-in types, defined by ensureBuiltinTypes() in ascending `order` (base
/// groups first). Called from static initialisers of the host's modules.
void registerBuiltinModule(int order, const std::function<void()>& module);
/// Built-in type registration used by the host's own modules.
NodeClass* defineBuiltinType(const std::string& name, MFn::Type fnType, const std::string& baseName,
                             const BuiltinCreator& creator, const std::function<void(NodeClass&)>& attributes);

}  // namespace mhost
