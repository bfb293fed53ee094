// The session, the node types, nodes and their typed parameters.
#include "Internal.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <sstream>

using aihost::Severity;
using aihost::detail::log;

namespace {

const std::vector<AtNodeEntry>& entries() {
  static const std::vector<AtNodeEntry> table = {
      {"polymesh",
       {{"name", AI_TYPE_STRING, AI_TYPE_NONE},
        {"nsides", AI_TYPE_ARRAY, AI_TYPE_UINT},
        {"vidxs", AI_TYPE_ARRAY, AI_TYPE_UINT},
        {"nidxs", AI_TYPE_ARRAY, AI_TYPE_UINT},
        {"uvidxs", AI_TYPE_ARRAY, AI_TYPE_UINT},
        {"vlist", AI_TYPE_ARRAY, AI_TYPE_POINT},
        {"nlist", AI_TYPE_ARRAY, AI_TYPE_VECTOR},
        {"uvlist", AI_TYPE_ARRAY, AI_TYPE_POINT2},
        {"smoothing", AI_TYPE_BOOLEAN, AI_TYPE_NONE}}},
      // The shaders are kept by name: this stand-in has no shader nodes to point at. The matrix
      // holds one key per motion sample.
      {"procedural",
       {{"name", AI_TYPE_STRING, AI_TYPE_NONE},
        {"dso", AI_TYPE_STRING, AI_TYPE_NONE},
        {"data", AI_TYPE_STRING, AI_TYPE_NONE},
        {"min", AI_TYPE_POINT, AI_TYPE_NONE},
        {"max", AI_TYPE_POINT, AI_TYPE_NONE},
        {"load_at_init", AI_TYPE_BOOLEAN, AI_TYPE_NONE},
        {"matrix", AI_TYPE_ARRAY, AI_TYPE_MATRIX},
        {"shader", AI_TYPE_ARRAY, AI_TYPE_STRING}}},
  };
  return table;
}

struct Session {
  std::mutex mutex;
  bool active = false;
  std::vector<AtNode*> nodes;
};

Session& session() {
  static Session s;
  return s;
}

void destroyValue(AtNode::Param& p) {
  if (p.value.array) AiArrayDestroy(p.value.array);
  p.value.array = nullptr;
}

void destroyNode(AtNode* node) {
  for (AtNode::Param& p : node->params) destroyValue(p);
  delete node;
}

struct NamedType {
  const char* name;
  AtByte type;
};

constexpr NamedType kTypeNames[] = {
    {"BYTE", AI_TYPE_BYTE},     {"INT", AI_TYPE_INT},       {"UINT", AI_TYPE_UINT},
    {"BOOL", AI_TYPE_BOOLEAN},  {"BOOLEAN", AI_TYPE_BOOLEAN}, {"FLOAT", AI_TYPE_FLOAT},
    {"RGB", AI_TYPE_RGB},       {"VECTOR", AI_TYPE_VECTOR}, {"POINT", AI_TYPE_POINT},
    {"POINT2", AI_TYPE_POINT2}, {"STRING", AI_TYPE_STRING},
};

AtNode::Param* find(const AtNode* node, const char* name) {
  if (!node || !name) return nullptr;
  AtNode* n = const_cast<AtNode*>(node);
  for (AtNode::Param& p : n->params)
    if (p.name == name) return &p;
  return nullptr;
}

bool pointLike(AtByte t) { return t == AI_TYPE_POINT || t == AI_TYPE_VECTOR; }

// The parameter `name` of `node` when it has type `type`; otherwise reported and null.
AtNode::Param* typed(const AtNode* node, const char* name, AtByte type, const char* call) {
  if (!node) {
    log(Severity::Error, std::string(call) + ": no node");
    return nullptr;
  }
  AtNode::Param* p = find(node, name);
  if (!p) {
    log(Severity::Error, std::string(call) + ": " + aihost::detail::describe(node) + " has no parameter \"" +
                             (name ? name : "") + "\"");
    return nullptr;
  }
  if (p->type != type && !(pointLike(p->type) && pointLike(type))) {
    log(Severity::Error, std::string(call) + ": parameter \"" + p->name + "\" of " + aihost::detail::describe(node) +
                             " is " + aihost::typeName(p->type) + ", not " + aihost::typeName(type));
    return nullptr;
  }
  return p;
}

}  // namespace

namespace aihost {

const char* typeName(AtByte type) {
  switch (type) {
    case AI_TYPE_BYTE:
      return "BYTE";
    case AI_TYPE_INT:
      return "INT";
    case AI_TYPE_UINT:
      return "UINT";
    case AI_TYPE_BOOLEAN:
      return "BOOL";
    case AI_TYPE_FLOAT:
      return "FLOAT";
    case AI_TYPE_RGB:
      return "RGB";
    case AI_TYPE_RGBA:
      return "RGBA";
    case AI_TYPE_VECTOR:
      return "VECTOR";
    case AI_TYPE_POINT:
      return "POINT";
    case AI_TYPE_POINT2:
      return "POINT2";
    case AI_TYPE_STRING:
      return "STRING";
    case AI_TYPE_POINTER:
      return "POINTER";
    case AI_TYPE_NODE:
      return "NODE";
    case AI_TYPE_ARRAY:
      return "ARRAY";
    case AI_TYPE_MATRIX:
      return "MATRIX";
    case AI_TYPE_ENUM:
      return "ENUM";
  }
  return "UNDEFINED";
}

std::vector<AtNode*> nodes() {
  std::lock_guard<std::mutex> lock(session().mutex);
  return session().nodes;
}

std::vector<ParamInfo> params(const AtNode* node) {
  std::vector<ParamInfo> out;
  if (!node) return out;
  for (const AtNode::Param& p : node->params) out.push_back({p.name, p.type, p.elementType, p.user, p.value.set});
  return out;
}

namespace detail {

std::string describe(const AtNode* node) {
  if (!node) return "no node";
  const AtNode::Param* name = find(node, "name");
  std::string text = name && name->value.str[0] ? std::string("node \"") + name->value.str + "\"" : "an unnamed node";
  return text + " (" + node->entry->name + ")";
}

}  // namespace detail

}  // namespace aihost

extern "C" {

void AiBegin() {
  std::lock_guard<std::mutex> lock(session().mutex);
  if (session().active) {
    log(Severity::Warning, "AiBegin: a session is active already");
    return;
  }
  session().active = true;
}

void AiEnd() {
  std::vector<AtNode*> nodes;
  {
    std::lock_guard<std::mutex> lock(session().mutex);
    if (!session().active) {
      log(Severity::Warning, "AiEnd: no session is active");
      return;
    }
    session().active = false;
    nodes.swap(session().nodes);
  }
  for (AtNode* n : nodes) destroyNode(n);
}

bool AiUniverseIsActive() {
  std::lock_guard<std::mutex> lock(session().mutex);
  return session().active;
}

const AtNodeEntry* AiNodeEntryLookUp(const char* name) {
  if (!name) return nullptr;
  for (const AtNodeEntry& e : entries())
    if (std::strcmp(e.name, name) == 0) return &e;
  return nullptr;
}

const AtNodeEntry* AiNodeGetNodeEntry(const AtNode* node) { return node ? node->entry : nullptr; }

const char* AiNodeEntryGetName(const AtNodeEntry* entry) { return entry ? entry->name : ""; }

AtNode* AiNode(const char* nentry_name) {
  const AtNodeEntry* entry = AiNodeEntryLookUp(nentry_name);
  if (!entry) {
    log(Severity::Error, std::string("AiNode: there is no node type \"") + (nentry_name ? nentry_name : "") + "\"");
    return nullptr;
  }
  AtNode* node = new AtNode;
  node->entry = entry;
  for (const AtNodeEntry::Param& p : entry->params) node->params.push_back({p.name, p.type, p.elementType, false, {}});
  std::lock_guard<std::mutex> lock(session().mutex);
  if (!session().active) {
    delete node;
    log(Severity::Error, "AiNode: no session is active (AiBegin was not called)");
    return nullptr;
  }
  session().nodes.push_back(node);
  return node;
}

AtNode* AiNodeLookUpByName(const char* name) {
  if (!name) return nullptr;
  std::lock_guard<std::mutex> lock(session().mutex);
  for (AtNode* n : session().nodes) {
    const AtNode::Param* p = find(n, "name");
    if (p && std::strcmp(p->value.str, name) == 0) return n;
  }
  return nullptr;
}

bool AiNodeDestroy(AtNode* node) {
  if (!node) return false;
  {
    std::lock_guard<std::mutex> lock(session().mutex);
    auto it = std::find(session().nodes.begin(), session().nodes.end(), node);
    if (it == session().nodes.end()) {
      log(Severity::Error, "AiNodeDestroy: the node is not in the session");
      return false;
    }
    session().nodes.erase(it);
  }
  destroyNode(node);
  return true;
}

const char* AiNodeGetName(const AtNode* node) {
  const AtNode::Param* p = find(node, "name");
  return p ? p->value.str : "";
}

bool AiNodeDeclare(AtNode* node, const char* param, const char* declaration) {
  if (!node || !param || !*param || !declaration) {
    log(Severity::Error, "AiNodeDeclare: the node, the name or the declaration is missing");
    return false;
  }
  if (find(node, param)) {
    log(Severity::Error, std::string("AiNodeDeclare: ") + aihost::detail::describe(node) +
                             " already has a parameter \"" + param + "\"");
    return false;
  }
  std::istringstream words(declaration);
  std::string category, type, element;
  words >> category >> type;
  bool array = type == "ARRAY";
  if (array) words >> element;
  std::string rest;
  words >> rest;
  bool categoryOk = category == "constant" || category == "uniform" || category == "varying" || category == "indexed";
  AtByte code = AI_TYPE_NONE;
  for (const auto& t : kTypeNames)
    if ((array ? element : type) == t.name) code = t.type;
  if (!categoryOk || code == AI_TYPE_NONE || !rest.empty()) {
    log(Severity::Error, std::string("AiNodeDeclare: \"") + declaration + "\" declares no parameter \"" + param + "\"");
    return false;
  }
  node->params.push_back({param, array ? AtByte(AI_TYPE_ARRAY) : code, array ? code : AtByte(AI_TYPE_NONE), true, {}});
  return true;
}

void AiNodeSetByte(AtNode* node, const char* param, AtByte value) {
  if (AtNode::Param* p = typed(node, param, AI_TYPE_BYTE, "AiNodeSetByte")) p->value.u = value, p->value.set = true;
}

void AiNodeSetInt(AtNode* node, const char* param, int value) {
  if (AtNode::Param* p = typed(node, param, AI_TYPE_INT, "AiNodeSetInt")) p->value.i = value, p->value.set = true;
}

void AiNodeSetUInt(AtNode* node, const char* param, AtUInt32 value) {
  if (AtNode::Param* p = typed(node, param, AI_TYPE_UINT, "AiNodeSetUInt")) p->value.u = value, p->value.set = true;
}

void AiNodeSetBool(AtNode* node, const char* param, bool value) {
  if (AtNode::Param* p = typed(node, param, AI_TYPE_BOOLEAN, "AiNodeSetBool")) p->value.b = value, p->value.set = true;
}

void AiNodeSetFlt(AtNode* node, const char* param, float value) {
  if (AtNode::Param* p = typed(node, param, AI_TYPE_FLOAT, "AiNodeSetFlt")) p->value.f = value, p->value.set = true;
}

void AiNodeSetRGB(AtNode* node, const char* param, float r, float g, float b) {
  if (AtNode::Param* p = typed(node, param, AI_TYPE_RGB, "AiNodeSetRGB")) p->value.p = {r, g, b}, p->value.set = true;
}

void AiNodeSetVec(AtNode* node, const char* param, float x, float y, float z) {
  if (AtNode::Param* p = typed(node, param, AI_TYPE_VECTOR, "AiNodeSetVec")) p->value.p = {x, y, z}, p->value.set = true;
}

void AiNodeSetPnt(AtNode* node, const char* param, float x, float y, float z) {
  if (AtNode::Param* p = typed(node, param, AI_TYPE_POINT, "AiNodeSetPnt")) p->value.p = {x, y, z}, p->value.set = true;
}

void AiNodeSetPnt2(AtNode* node, const char* param, float x, float y) {
  if (AtNode::Param* p = typed(node, param, AI_TYPE_POINT2, "AiNodeSetPnt2")) p->value.p2 = {x, y}, p->value.set = true;
}

void AiNodeSetStr(AtNode* node, const char* param, const char* value) {
  if (AtNode::Param* p = typed(node, param, AI_TYPE_STRING, "AiNodeSetStr")) {
    node->strings.emplace_back(value ? value : "");
    p->value.str = node->strings.back().c_str();
    p->value.set = true;
  }
}

void AiNodeSetArray(AtNode* node, const char* param, AtArray* array) {
  AtNode::Param* p = typed(node, param, AI_TYPE_ARRAY, "AiNodeSetArray");
  if (p && array && array->type != p->elementType) {
    if (pointLike(array->type) && pointLike(p->elementType)) {
      log(Severity::Warning, std::string("AiNodeSetArray: a ") + aihost::typeName(array->type) + " array is set on the " +
                                 aihost::typeName(p->elementType) + " array \"" + p->name + "\" of " +
                                 aihost::detail::describe(node));
    } else {
      log(Severity::Error, std::string("AiNodeSetArray: parameter \"") + p->name + "\" of " +
                               aihost::detail::describe(node) + " holds " + aihost::typeName(p->elementType) +
                               " elements, not " + aihost::typeName(array->type) + "; the array is dropped");
      p = nullptr;
    }
  }
  if (!p) {
    // The node was handed the array: a refused one goes, so that nothing leaks.
    AiArrayDestroy(array);
    return;
  }
  destroyValue(*p);
  p->value.array = array;
  p->value.set = true;
}

AtByte AiNodeGetByte(const AtNode* node, const char* param) {
  const AtNode::Param* p = typed(node, param, AI_TYPE_BYTE, "AiNodeGetByte");
  return p ? static_cast<AtByte>(p->value.u) : 0;
}

int AiNodeGetInt(const AtNode* node, const char* param) {
  const AtNode::Param* p = typed(node, param, AI_TYPE_INT, "AiNodeGetInt");
  return p ? p->value.i : 0;
}

AtUInt32 AiNodeGetUInt(const AtNode* node, const char* param) {
  const AtNode::Param* p = typed(node, param, AI_TYPE_UINT, "AiNodeGetUInt");
  return p ? p->value.u : 0;
}

bool AiNodeGetBool(const AtNode* node, const char* param) {
  const AtNode::Param* p = typed(node, param, AI_TYPE_BOOLEAN, "AiNodeGetBool");
  return p ? p->value.b : false;
}

float AiNodeGetFlt(const AtNode* node, const char* param) {
  const AtNode::Param* p = typed(node, param, AI_TYPE_FLOAT, "AiNodeGetFlt");
  return p ? p->value.f : 0.0f;
}

AtRGB AiNodeGetRGB(const AtNode* node, const char* param) {
  const AtNode::Param* p = typed(node, param, AI_TYPE_RGB, "AiNodeGetRGB");
  return p ? AtRGB{p->value.p.x, p->value.p.y, p->value.p.z} : AtRGB{0, 0, 0};
}

AtVector AiNodeGetVec(const AtNode* node, const char* param) {
  const AtNode::Param* p = typed(node, param, AI_TYPE_VECTOR, "AiNodeGetVec");
  return p ? p->value.p : AtVector{0, 0, 0};
}

AtPoint AiNodeGetPnt(const AtNode* node, const char* param) {
  const AtNode::Param* p = typed(node, param, AI_TYPE_POINT, "AiNodeGetPnt");
  return p ? p->value.p : AtPoint{0, 0, 0};
}

AtPoint2 AiNodeGetPnt2(const AtNode* node, const char* param) {
  const AtNode::Param* p = typed(node, param, AI_TYPE_POINT2, "AiNodeGetPnt2");
  return p ? p->value.p2 : AtPoint2{0, 0};
}

const char* AiNodeGetStr(const AtNode* node, const char* param) {
  const AtNode::Param* p = typed(node, param, AI_TYPE_STRING, "AiNodeGetStr");
  return p ? p->value.str : "";
}

AtArray* AiNodeGetArray(const AtNode* node, const char* param) {
  const AtNode::Param* p = typed(node, param, AI_TYPE_ARRAY, "AiNodeGetArray");
  return p ? p->value.array : nullptr;
}

}  // extern "C"
