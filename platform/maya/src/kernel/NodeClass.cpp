/*
 * Builds the node types and keeps the registry of types and commands. A type collects attributes
 * and affects relations, which it can start from a base's, and finalize then turns them into flat
 * tables by attribute index that nodes read; a later change to either needs finalize again. The
 * registry owns the types, while its name and id maps hold plain pointers to them, so the three
 * are changed together.
 */
#include <mayahost/Tools.h>
#include <mayahost/NodeClass.h>

#include <algorithm>
#include <unordered_set>

namespace mhost {

// An attribute's index is its position in attributes, so it counts as present only if that slot
// holds the same pointer. Adding it again makes no second entry but still visits its children.
MStatus NodeClass::addAttribute(const AttributePtr& attribute) {
  if (!attribute) return MS::kInvalidParameter;
  Attribute* attr = attribute.get();
  bool present = attr->index >= 0 && attr->index < attributeCount() &&
                 attributes[static_cast<size_t>(attr->index)].get() == attr;
  if (!present) {
    for (const std::string& n : {attr->longName, attr->shortName}) {
      if (n.empty()) continue;
      Attribute* other = find(n);
      if (other && other != attr) return MS::kFailure;
    }
    attr->ownerClass = this;
    attr->index = attributeCount();
    attributes.push_back(attribute);
    // Keeps affects in step with attributes: entry i of one belongs to entry i of the other.
    affects.emplace_back();
    lookup.set(attr->longName, attr, true);
    if (!attr->shortName.empty()) lookup.set(attr->shortName, attr, true);
  }
  // A compound brings its children; a child added earlier on its own is adopted as it is.
  for (const AttributePtr& child : attr->children) {
    MStatus s = addAttribute(child);
    if (!s) return s;
  }
  // The path runs from the top-level ancestor, which may not be known yet.
  Attribute* top = attr;
  while (top->parent) top = top->parent;
  top->rebuildPath();
  return MS::kSuccess;
}

MStatus NodeClass::addAffects(Attribute* whenChanges, Attribute* isAffected) {
  if (!whenChanges || !isAffected) return MS::kInvalidParameter;
  if (whenChanges->index < 0 || isAffected->index < 0 || whenChanges->index >= attributeCount() ||
      isAffected->index >= attributeCount())
    return MS::kFailure;
  auto& list = affects[static_cast<size_t>(whenChanges->index)];
  if (std::find(list.begin(), list.end(), isAffected) == list.end()) list.push_back(isAffected);
  return MS::kSuccess;
}

// Shares the base's Attribute objects and keeps their indices. It overwrites the lists, so it must
// run before the type adds attributes of its own.
void NodeClass::inheritFrom(const NodeClass& from) {
  base = &from;
  attributes = from.attributes;
  lookup = from.lookup;
  affects = from.affects;
  host = from.host;
}

void NodeClass::finalize() {
  const size_t n = attributes.size();
  for (auto& a : attributes) {
    if (!a->parent) a->rebuildPath();
  }
  // Children live inside the store of their top-level attribute and keep slot -1. A compound with
  // two children followed by a single attribute gives 0, -1, -1, 1 and a storeCount of 2.
  storeSlots.assign(n, -1);
  storeCount = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!attributes[i]->parent) storeSlots[i] = static_cast<std::int32_t>(storeCount++);
  }
  // Marks go down from a target, not up: a compound with one computed child is not marked on the
  // child's account.
  isOutput.assign(n, 0);
  for (size_t i = 0; i < n; ++i) {
    for (Attribute* target : affects[i]) {
      // A target and everything inside it is computed.
      std::vector<Attribute*> stack{target};
      while (!stack.empty()) {
        Attribute* t = stack.back();
        stack.pop_back();
        if (t->index >= 0 && static_cast<size_t>(t->index) < n) isOutput[static_cast<size_t>(t->index)] = 1;
        for (auto& c : t->children) stack.push_back(c.get());
      }
    }
  }
  for (Attribute* a : host.outputs) {
    if (a->index >= 0 && static_cast<size_t>(a->index) < n) isOutput[static_cast<size_t>(a->index)] = 1;
  }
  // A change of an attribute counts as a change of its ancestors and of everything inside it.
  dirtyTargets.assign(n, {});
  // Merges the affects lists of the attribute, its ancestors and its descendants. If a compound
  // affects out, each of its children gets out as a target too; seen keeps a target from being
  // listed twice.
  for (size_t i = 0; i < n; ++i) {
    Attribute* a = attributes[i].get();
    std::vector<Attribute*> related;
    for (Attribute* p = a; p; p = p->parent) related.push_back(p);
    std::vector<Attribute*> stack;
    for (auto& c : a->children) stack.push_back(c.get());
    while (!stack.empty()) {
      Attribute* c = stack.back();
      stack.pop_back();
      related.push_back(c);
      for (auto& cc : c->children) stack.push_back(cc.get());
    }
    std::unordered_set<Attribute*> seen;
    for (Attribute* r : related) {
      if (r->index < 0 || static_cast<size_t>(r->index) >= n) continue;
      for (Attribute* t : affects[static_cast<size_t>(r->index)]) {
        if (seen.insert(t).second) dirtyTargets[i].push_back(t);
      }
    }
  }
}

Registry& Registry::instance() {
  static Registry r;
  return r;
}

NodeClass* Registry::findClass(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

NodeClass* Registry::findClass(MTypeId id) const {
  auto it = byId_.find(id.id());
  return it == byId_.end() ? nullptr : it->second;
}

MStatus Registry::addClass(std::unique_ptr<NodeClass> cls) {
  if (!cls || cls->name.empty()) return MS::kInvalidParameter;
  if (findClass(cls->name) || findClass(cls->id)) return MS::kFailure;
  byName_[cls->name] = cls.get();
  byId_[cls->id.id()] = cls.get();
  // Shared ownership sets up weak_from_this, through which a node keeps its type alive after the
  // registry drops it.
  classes_.push_back(std::shared_ptr<NodeClass>(std::move(cls)));
  return MS::kSuccess;
}

MStatus Registry::removeClass(MTypeId id) {
  NodeClass* cls = findClass(id);
  if (!cls) return MS::kFailure;
  return removeClass(cls->name);
}

MStatus Registry::removeClass(const std::string& name) {
  NodeClass* cls = findClass(name);
  if (!cls) return MS::kFailure;
  for (auto& other : classes_) {
    if (other->base == cls) return MS::kFailure;  // another type still builds on it
  }
  // The maps are cleared first: their keys are read from cls, which the last erase may destroy,
  // and name itself may refer to cls->name.
  byName_.erase(cls->name);
  byId_.erase(cls->id.id());
  classes_.erase(std::remove_if(classes_.begin(), classes_.end(),
                                [cls](const std::shared_ptr<NodeClass>& c) { return c.get() == cls; }),
                 classes_.end());
  return MS::kSuccess;
}

std::vector<NodeClass*> Registry::classes() const {
  std::vector<NodeClass*> out;
  for (auto& c : classes_) out.push_back(c.get());
  return out;
}

CommandRecord* Registry::findCommand(const std::string& name) const {
  for (auto& c : commands_) {
    if (c->name == name) return c.get();
  }
  return nullptr;
}

MStatus Registry::addCommand(const CommandRecord& record) {
  if (record.name.empty()) return MS::kInvalidParameter;
  // The look-up ignores isContext, so a command and a context cannot share a name.
  if (findCommand(record.name)) return MS::kFailure;
  commands_.push_back(std::make_unique<CommandRecord>(record));
  return MS::kSuccess;
}

MStatus Registry::removeCommand(const std::string& name, bool isContext) {
  for (auto it = commands_.begin(); it != commands_.end(); ++it) {
    if ((*it)->name == name && (*it)->isContext == isContext) {
      commands_.erase(it);
      // The contexts it made hold the plug-in's code: they go with it.
      if (isContext) dropContextsOf(name);
      return MS::kSuccess;
    }
  }
  return MS::kFailure;
}

std::vector<const CommandRecord*> Registry::commands() const {
  std::vector<const CommandRecord*> out;
  for (auto& c : commands_) out.push_back(c.get());
  return out;
}

}  // namespace mhost
