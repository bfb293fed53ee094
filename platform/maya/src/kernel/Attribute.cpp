/*
 * Keeps an attribute's cached path and array depth in step with its parent links, tests ancestry,
 * and compares stored values.
 */
#include <mayahost/Attribute.h>

#include <maya/MObject.h>

#include <algorithm>

namespace mhost {

bool Attribute::isAncestorOf(const Attribute* other) const {
  for (const Attribute* a = other ? other->parent : nullptr; a; a = a->parent) {
    if (a == this) return true;
  }
  return false;
}

void Attribute::rebuildPath() {
  path.clear();
  for (Attribute* a = this; a; a = a->parent) path.push_back(a);
  std::reverse(path.begin(), path.end());
  arrayDepth = 0;
  for (const Attribute* a : path) arrayDepth += a->array ? 1 : 0;
  for (auto& child : children) child->rebuildPath();
}


bool valuesEqual(const Value& a, const Value& b) {
  if (a.index() != b.index()) return false;
  if (const auto* da = std::get_if<DataPtr>(&a)) {
    const DataPtr& db = std::get<DataPtr>(b);
    // If either pointer is null, the values are equal only when both are; otherwise contents are
    // compared.
    if (!*da || !db) return *da == db;
    return (*da)->equals(*db);
  }
  return a == b;
}

}  // namespace mhost
