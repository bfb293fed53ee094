// The host's own node types that every other type builds on.

#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnMessageAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MPxNode.h>
#include <mayahost/NodeClass.h>
#include <mayahost/Scene.h>

#include <algorithm>
#include <mutex>

namespace mhost {

namespace {

class BuiltinNode : public MPxNode {};

// Each create call stores the new attribute in a static handle of MPxNode, and the loop at the end
// adds the attributes behind those handles to the class. The function sets are reused, and
// setHidden acts on the attribute created last, so each setHidden has to stand before the next
// create on the same function set.
void addBaseNodeAttributes(NodeClass& cls) {
  MFnMessageAttribute msg;
  MPxNode::message = msg.create("message", "msg");
  msg.setHidden(true);
  MFnNumericAttribute num;
  MPxNode::caching = num.create("caching", "cch", MFnNumericData::kBoolean, 0);
  num.setHidden(true);
  MPxNode::isHistoricallyInteresting = num.create("isHistoricallyInteresting", "ihi", MFnNumericData::kByte, 2);
  num.setHidden(true);
  MFnEnumAttribute en;
  MPxNode::state = en.create("nodeState", "nds", 0);
  en.addField("Normal", 0);
  en.addField("HasNoEffect", 1);
  en.addField("Blocking", 2);
  en.setHidden(true);
  MFnNumericAttribute bin;
  MPxNode::binMembership = bin.create("binMembership", "bnm", MFnNumericData::kInt, 0);
  bin.setHidden(true);
  bin.setStorable(false);
  for (const MObject* a : {&MPxNode::message, &MPxNode::caching, &MPxNode::isHistoricallyInteresting,
                           &MPxNode::state, &MPxNode::binMembership}) {
    cls.addAttribute(std::static_pointer_cast<Attribute>(mhost::sharedObjectOf(*a)));
  }
}

// The list is a function-local static, built on the first call, so a source file may register a
// module during its own static initialisation whatever order the files start in.
std::vector<std::pair<int, std::function<void()>>>& builtinModules() {
  static std::vector<std::pair<int, std::function<void()>>> modules;
  return modules;
}

}  // namespace

NodeClass* defineBuiltinType(const std::string& name, MFn::Type fnType, const std::string& baseName,
                             const BuiltinCreator& creator, const std::function<void(NodeClass&)>& attributes) {
  Registry& reg = Registry::instance();
  // A repeated name returns the class already registered and ignores the other arguments; the
  // attributes callback does not run again.
  if (NodeClass* existing = reg.findClass(name)) return existing;
  auto cls = std::make_unique<NodeClass>();
  cls->name = name;
  // The host's own types use ids from a block no plug-in may take.
  static unsigned int nextId = 0x7F000000u;
  // Ids follow the order of definition: the first type gets 0x7F000000, the next 0x7F000001.
  cls->id = MTypeId(nextId++);
  cls->fnType = fnType;
  cls->builtinCreator = creator;
  // A null creator is how a caller declares an abstract type.
  cls->isAbstract = !creator;
  if (!baseName.empty()) {
    NodeClass* base = reg.findClass(baseName);
    // Inheriting comes before the callback, so the type's own attributes are added to a class that
    // already has its parent's.
    if (base) cls->inheritFrom(*base);
  }
  NodeClass* raw = cls.get();
  // The former value is put back afterwards instead of null, so a type defined inside another
  // type's callback leaves the outer one marked as initializing.
  NodeClass* previous = reg.initializing;
  reg.initializing = raw;
  if (attributes) attributes(*raw);
  reg.initializing = previous;
  raw->finalize();
  // The move empties cls, which is why the raw pointer was taken earlier.
  if (!reg.addClass(std::move(cls))) return nullptr;
  return raw;
}

// Only queues the module; it runs when ensureBuiltinTypes is first called, so registration has to
// come before that.
void registerBuiltinModule(int order, const std::function<void()>& module) {
  builtinModules().emplace_back(order, module);
}

// Concurrent callers wait until the first one has finished. A module must not call this itself,
// since it would re-enter the same once_flag. The type "node" is defined first so that modules can
// name it as their base.
void ensureBuiltinTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    defineBuiltinType("node", MFn::kDependencyNode, "", nullptr, addBaseNodeAttributes);
    auto modules = builtinModules();
    // Modules with equal order keep their registration order: 10, 5, 10 runs the 5, then the first
    // 10, then the second.
    std::stable_sort(modules.begin(), modules.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& module : modules) module.second();
  });
}

}  // namespace mhost
