/*
 * Turns names typed in commands into nodes and plugs, and converts numbers between the UI's units
 * and the stored ones. A plug name is split at its dots: the first part goes through
 * findNodeNamed, the rest is walked attribute by attribute, and the bracket texts are turned into
 * indices once the final attribute is known. In the resulting plug an index of -1 means that no
 * element was named, which callers test to tell a whole multi from one element. requireNode and
 * requirePlug wrap the quiet look-ups and throw CommandError instead of returning a failure.
 */
#include "PlugNames.h"

#include <maya/MAngle.h>
#include <maya/MDistance.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MPlug.h>
#include <mayahost/Access.h>
#include <mayahost/Commands.h>
#include <mayahost/Dag.h>
#include <mayahost/Mel.h>
#include <mayahost/Scene.h>
#include <mayahost/Strings.h>

#include <cstdlib>

namespace mhost {
namespace {

Attribute* childNamed(const Attribute* parent, const std::string& name) {
  for (const auto& c : parent->children) {
    if (c->longName == name || c->shortName == name) return c.get();
  }
  return nullptr;
}

// Accepts a whole decimal number from 0 up to the largest int. Trailing text such as "3x" fails
// because strtol stops before the end of the string.
bool parseIndex(const std::string& text, int* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (*end || v < 0 || v > 0x7FFFFFFF) return false;
  *value = static_cast<int>(v);
  return true;
}

}  // namespace

Node* findNodeNamed(const std::string& name) {
  std::string n = name;
  // One leading ":" is dropped, so ":time1" is looked up as "time1". A lone ":" and names
  // containing "|" keep theirs.
  if (n.size() > 1 && n[0] == ':' && n.find('|') == std::string::npos) n = n.substr(1);
  if (n.empty()) return nullptr;
  if (n.find('|') != std::string::npos) return findDagNodeByPath(n);
  return Scene::current().findNode(n);
}

Node* requireNode(const std::string& name) {
  Node* n = findNodeNamed(name);
  if (!n) throw CommandError("No object matches name: " + name);
  return n;
}

bool resolvePlug(const std::string& text, PlugName* out, std::string* error) {
  auto fail = [&](const std::string& why) {
    *error = why;
    return false;
  };
  size_t dot = text.find('.');
  if (dot == std::string::npos) return fail("No object matches name: " + text);
  std::string nodeName = dot == 0 ? melCurrentNode() : text.substr(0, dot);
  Node* node = findNodeNamed(nodeName);
  if (!node) return fail("No object matches name: " + text);
  // Filled separately and copied to *out at the very end, so a failed look-up leaves the caller's
  // plug untouched.
  PlugName result;
  result.ref.node = node;
  std::vector<std::pair<Attribute*, std::string>> steps;  // attribute and its bracket text
  size_t pos = dot + 1;
  Attribute* current = nullptr;
  // With "n.multi[3].child" the passes give ("multi", "3") and then ("child", ""). An empty
  // bracket text is later treated as no index.
  while (pos <= text.size()) {
    size_t next = text.find('.', pos);
    std::string segment = text.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
    std::string bracket;
    size_t open = segment.find('[');
    if (open != std::string::npos) {
      if (segment.back() != ']') return fail("No object matches name: " + text);
      bracket = segment.substr(open + 1, segment.size() - open - 2);
      segment = segment.substr(0, open);
    }
    Attribute* a = current ? childNamed(current, segment) : node->findAttribute(segment);
    if (!a && current) {
      // A child named directly below the node ("node.tx" style) continues the path too.
      Attribute* direct = node->findAttribute(segment);
      if (direct && current->isAncestorOf(direct)) a = direct;
    }
    if (!a) return fail("No object matches name: " + text);
    steps.emplace_back(a, bracket);
    current = a;
    if (next == std::string::npos) break;
    pos = next + 1;
  }
  if (!current) return fail("No object matches name: " + text);
  result.ref.attr = current;
  // Sized by the final attribute, with -1 for a multi whose element was not given. The indices
  // wait until here because their number depends on where the path ends.
  result.ref.indices.resize(current->arrayDepth, -1);
  for (const auto& step : steps) {
    if (step.second.empty()) continue;
    Attribute* a = step.first;
    if (!a->array) return fail("No object matches name: " + text);
    int level = a->arrayDepth - 1;
    size_t colon = step.second.find(':');
    if (colon != std::string::npos) {
      // A range is accepted on the last attribute alone and must not run backwards. Its index
      // stays -1; the caller puts the elements from rangeFrom to rangeTo there itself.
      int from = 0, to = 0;
      if (a != current || !parseIndex(step.second.substr(0, colon), &from) ||
          !parseIndex(step.second.substr(colon + 1), &to) || to < from)
        return fail("No object matches name: " + text);
      result.rangeFrom = from;
      result.rangeTo = to;
      continue;
    }
    int index = 0;
    if (!parseIndex(step.second, &index)) return fail("No object matches name: " + text);
    result.ref.indices[level] = index;
  }
  *out = result;
  return true;
}

PlugName requirePlug(const std::string& text) {
  PlugName p;
  std::string why;
  if (!resolvePlug(text, &p, &why)) throw CommandError(why);
  return p;
}

std::vector<PlugRef> leafPlugs(const PlugRef& plug) {
  if (plug.attr->children.empty()) return {plug};
  std::vector<PlugRef> out;
  for (const auto& c : plug.attr->children) {
    // The child keeps the indices of its parent. Where it lies under more multis, the added levels
    // start at -1.
    PlugRef r = plug;
    r.attr = c.get();
    r.indices.resize(c->arrayDepth, -1);
    for (const PlugRef& leaf : leafPlugs(r)) out.push_back(leaf);
  }
  return out;
}

namespace {

bool isUnit(const Attribute* a, int unitType) {
  return a->kind == AttrKind::Unit && a->unitType == unitType;
}

}  // namespace

double fromUiUnits(const Attribute* a, double v) {
  // Angles are stored in radians and distances in centimetres. Time passes through unchanged, so
  // callers must convert it with MTime.
  if (isUnit(a, MFnUnitAttribute::kAngle)) return MAngle(v, MAngle::uiUnit()).asRadians();
  if (isUnit(a, MFnUnitAttribute::kDistance)) return MDistance(v, MDistance::uiUnit()).asCentimeters();
  return v;
}

double toUiUnits(const Attribute* a, double v) {
  if (isUnit(a, MFnUnitAttribute::kAngle)) return MAngle(v, MAngle::kRadians).as(MAngle::uiUnit());
  if (isUnit(a, MFnUnitAttribute::kDistance))
    return MDistance(v, MDistance::kCentimeters).as(MDistance::uiUnit());
  return v;
}

bool globMatch(const char* p, const char* s) {
  for (; *p; ++p, ++s) {
    // Tries the rest of the pattern at each later position, starting with an empty run, until it
    // matches or the text ends.
    if (*p == '*') {
      for (const char* t = s;; ++t) {
        if (globMatch(p + 1, t)) return true;
        if (!*t) return false;
      }
    }
    if (!*s || (*p != '?' && *p != *s)) return false;
  }
  return !*s;
}

std::string plugText(const PlugRef& plug) {
  return mhost::str(mhost::plugFor(plug).name());
}

}  // namespace mhost
