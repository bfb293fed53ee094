// The message classes and the host's side of sending their messages.

#include <mayahost/Messages.h>

#include <maya/MConditionMessage.h>
#include <maya/MDGMessage.h>
#include <maya/MDagMessage.h>
#include <maya/MDagPath.h>
#include <maya/MModelMessage.h>
#include <maya/MSceneMessage.h>
#include <maya/MStringArray.h>
#include <maya/MTime.h>
#include <mayahost/Host.h>
#include <mayahost/Node.h>
#include <mayahost/NodeClass.h>
#include <mayahost/Object.h>
#include <mayahost/Scene.h>
#include <mayahost/StatusOut.h>
#include <mayahost/Strings.h>

#include <map>
#include <mutex>

namespace mhost {
namespace {

// One row per scene message: its number up to 2013 and from 2014 on. Only the save messages
// moved between the versions.
struct SceneMessageNumbers {
  CallbackKind kind;
  int before2014;
  int from2014;
};

constexpr SceneMessageNumbers kSceneMessages[] = {
    {SceneBeforeNew, 1, 1},         {SceneAfterNew, 2, 2},    {SceneBeforeOpen, 5, 5},
    {SceneAfterOpen, 6, 6},         {SceneBeforeSave, 9, 11}, {SceneAfterSave, 10, 12},
    {SceneBeforeSaveCheck, 30, 32},
};

bool from2014(int apiVersion) {
  return hostYear(apiVersion) >= 2014;
}

MCallbackId addEntry(int kind, void* function, void* clientData, MStatus* status,
                     const std::string& name = std::string()) {
  if (!function) {
    setStatus(status, MS::kInvalidParameter);
    return 0;
  }
  setStatus(status, MS::kSuccess);
  return CallbackRegistry::instance().add(kind, function, clientData, name);
}

template <class Fn>
void* asAddress(Fn function) {
  return reinterpret_cast<void*>(function);
}

void fireBasic(CallbackKind kind) {
  fireCallbacks(kind, [](const CallbackEntry& e) {
    reinterpret_cast<MMessage::MBasicFunction>(e.function)(e.clientData);
  });
}

// Conditions are read from worker threads (a compute may ask whether the host is playing).
struct Conditions {
  std::mutex mutex;
  std::map<std::string, bool> states;
};

Conditions& conditions() {
  static Conditions* c = new Conditions;
  return *c;
}

// A node type filter: the node's type or any type it derives from.
bool nodeIsOfType(const Node* node, const std::string& type) {
  if (type == kDefaultNodeType) return true;
  for (const NodeClass* c = node->cls(); c; c = c->base) {
    if (c->name == type) return true;
  }
  return false;
}

MDagPath pathTo(Node* node) {
  MDagPath path;
  if (node && node->isAlive()) MDagPath::getAPathTo(objectHandle(node->shared_from_this()), path);
  return path;
}

}  // namespace

void fireNodeMessage(CallbackKind kind, Node* node) {
  if ((kind != NodeAdded && kind != NodeRemoved) || !node) return;
  if (!CallbackRegistry::instance().hasKind(kind)) return;
  const MObject handle = objectHandle(node->shared_from_this());
  fireCallbacks(kind, [node, &handle](const CallbackEntry& e) {
    if (!nodeIsOfType(node, e.name)) return;
    MObject given = handle;
    reinterpret_cast<MMessage::MNodeFunction>(e.function)(given, e.clientData);
  });
}

void fireParentMessage(bool added, Node* child, Node* parent) {
  const CallbackRegistry& registry = CallbackRegistry::instance();
  const CallbackKind kind = added ? ParentAdded : ParentRemoved;
  const bool plain = registry.hasKind(kind);
  const bool all = registry.hasKind(AllDagChanges);
  if (!plain && !all) return;
  const MDagPath childPath = pathTo(child), parentPath = pathTo(parent);
  if (plain) {
    fireCallbacks(kind, [&](const CallbackEntry& e) {
      MDagPath c = childPath, p = parentPath;
      reinterpret_cast<MMessage::MParentChildFunction>(e.function)(c, p, e.clientData);
    });
  }
  if (!all) return;
  const MDagMessage::DagMessage messages[2] = {added ? MDagMessage::kParentAdded : MDagMessage::kParentRemoved,
                                               added ? MDagMessage::kChildAdded : MDagMessage::kChildRemoved};
  for (MDagMessage::DagMessage message : messages) {
    fireCallbacks(AllDagChanges, [&](const CallbackEntry& e) {
      MDagPath c = childPath, p = parentPath;
      reinterpret_cast<MDagMessage::MMessageParentChildFunction>(e.function)(message, c, p, e.clientData);
    });
  }
}

CallbackKind sceneMessageKind(int number, int apiVersion) {
  for (const SceneMessageNumbers& m : kSceneMessages) {
    if ((from2014(apiVersion) ? m.from2014 : m.before2014) == number) return m.kind;
  }
  return InvalidCallbackKind;
}

int sceneMessageNumber(CallbackKind kind, int apiVersion) {
  for (const SceneMessageNumbers& m : kSceneMessages) {
    if (m.kind == kind) return from2014(apiVersion) ? m.from2014 : m.before2014;
  }
  return -1;
}

int messageApiVersion() {
  int v = emulatedApiVersion();
  return v ? v : MAYA_API_VERSION;
}

bool runSaveCheck() {
  bool answer = true;
  fireCallbacks(SceneBeforeSaveCheck, [&answer](const CallbackEntry& e) {
    if (!answer) return;
    bool retCode = true;
    reinterpret_cast<MMessage::MCheckFunction>(e.function)(&retCode, e.clientData);
    answer = retCode;
  });
  return answer;
}

void fireSceneMessage(CallbackKind kind) {
  if (kind == SceneBeforeSaveCheck || sceneMessageNumber(kind, MAYA_API_VERSION) < 0) return;
  fireBasic(kind);
}

void fireTimeMessage(CallbackKind kind, const MTime& time) {
  if (kind != TimeChange && kind != ForceUpdate) return;
  fireCallbacks(kind, [&time](const CallbackEntry& e) {
    // Each callback gets its own copy: the signature lets it change the time it was given.
    MTime given = time;
    reinterpret_cast<MMessage::MTimeFunction>(e.function)(given, e.clientData);
  });
}

MStatus saveWithMessages(const std::function<MStatus()>& write, bool* cancelled) {
  if (cancelled) *cancelled = false;
  if (!runSaveCheck()) {
    if (cancelled) *cancelled = true;
    return MS::kFailure;
  }
  fireSceneMessage(SceneBeforeSave);
  MStatus result = write ? write() : MStatus(MS::kFailure);
  fireSceneMessage(SceneAfterSave);
  return result;
}

MStatus openWithMessages(const std::function<MStatus()>& read) {
  fireSceneMessage(SceneBeforeOpen);
  MStatus result = read ? read() : MStatus(MS::kFailure);
  fireSceneMessage(SceneAfterOpen);
  return result;
}

void newSceneWithMessages() {
  fireSceneMessage(SceneBeforeNew);
  Scene::current().newScene();
  fireSceneMessage(SceneAfterNew);
}

void declareCondition(const std::string& name, bool initialState) {
  std::lock_guard<std::mutex> lock(conditions().mutex);
  conditions().states.emplace(name, initialState);
}

MStatus setConditionState(const std::string& name, bool state) {
  {
    std::lock_guard<std::mutex> lock(conditions().mutex);
    auto it = conditions().states.find(name);
    if (it == conditions().states.end()) return MS::kInvalidParameter;
    if (it->second == state) return MS::kSuccess;
    it->second = state;
  }
  fireCallbacks(
      Condition,
      [state](const CallbackEntry& e) {
        reinterpret_cast<MMessage::MStateFunction>(e.function)(state, e.clientData);
      },
      &name);
  return MS::kSuccess;
}

bool conditionState(const std::string& name, bool* known) {
  std::lock_guard<std::mutex> lock(conditions().mutex);
  auto it = conditions().states.find(name);
  if (known) *known = it != conditions().states.end();
  return it != conditions().states.end() && it->second;
}

std::vector<std::string> conditionNames() {
  std::lock_guard<std::mutex> lock(conditions().mutex);
  std::vector<std::string> names;
  for (const auto& c : conditions().states) names.push_back(c.first);
  return names;
}

}  // namespace mhost

using namespace mhost;

MCallbackId MSceneMessage::addCallback(Message message, MBasicFunction function, void* clientData,
                                       MStatus* status) {
  CallbackKind kind = sceneMessageKind(message, messageApiVersion());
  if (kind == InvalidCallbackKind || kind == SceneBeforeSaveCheck) {
    setStatus(status, MS::kInvalidParameter);
    return 0;
  }
  return addEntry(kind, asAddress(function), clientData, status);
}

MCallbackId MSceneMessage::addCheckCallback(Message message, MCheckFunction function, void* clientData,
                                            MStatus* status) {
  if (sceneMessageKind(message, messageApiVersion()) != SceneBeforeSaveCheck) {
    setStatus(status, MS::kInvalidParameter);
    return 0;
  }
  return addEntry(SceneBeforeSaveCheck, asAddress(function), clientData, status);
}

MCallbackId MModelMessage::addCallback(Message message, MBasicFunction function, void* clientData,
                                       MStatus* status) {
  if (message != kActiveListModified) {
    setStatus(status, MS::kInvalidParameter);
    return 0;
  }
  return addEntry(ActiveListModified, asAddress(function), clientData, status);
}

MCallbackId MModelMessage::addBeforeDuplicateCallback(MBasicFunction function, void* clientData,
                                                      MStatus* status) {
  return addEntry(BeforeDuplicate, asAddress(function), clientData, status);
}

MCallbackId MDGMessage::addTimeChangeCallback(MTimeFunction function, void* clientData, MStatus* status) {
  return addEntry(TimeChange, asAddress(function), clientData, status);
}

MCallbackId MDGMessage::addForceUpdateCallback(MTimeFunction function, void* clientData, MStatus* status) {
  return addEntry(ForceUpdate, asAddress(function), clientData, status);
}

MCallbackId MDGMessage::addNodeAddedCallback(MNodeFunction function, const MString& nodeType, void* clientData,
                                             MStatus* status) {
  return addEntry(NodeAdded, asAddress(function), clientData, status, mhost::str(nodeType));
}

MCallbackId MDGMessage::addNodeRemovedCallback(MNodeFunction function, const MString& nodeType, void* clientData,
                                               MStatus* status) {
  return addEntry(NodeRemoved, asAddress(function), clientData, status, mhost::str(nodeType));
}

MCallbackId MDagMessage::addParentAddedCallback(MMessage::MParentChildFunction function, void* clientData,
                                                MStatus* status) {
  return addEntry(ParentAdded, asAddress(function), clientData, status);
}

MCallbackId MDagMessage::addParentRemovedCallback(MMessage::MParentChildFunction function, void* clientData,
                                                  MStatus* status) {
  return addEntry(ParentRemoved, asAddress(function), clientData, status);
}

MCallbackId MDagMessage::addAllDagChangesCallback(MDagMessage::MMessageParentChildFunction function, void* clientData,
                                                  MStatus* status) {
  return addEntry(AllDagChanges, asAddress(function), clientData, status);
}

MCallbackId MConditionMessage::addConditionCallback(const MString& condition, MStateFunction function,
                                                    void* clientData, MStatus* status) {
  bool known = false;
  conditionState(mhost::str(condition), &known);
  if (!known) {
    setStatus(status, MS::kInvalidParameter);
    return 0;
  }
  return addEntry(Condition, asAddress(function), clientData, status, mhost::str(condition));
}

bool MConditionMessage::getConditionState(const MString& condition, MStatus* status) {
  bool known = false;
  bool state = conditionState(mhost::str(condition), &known);
  setStatus(status, known ? MS::kSuccess : MS::kInvalidParameter);
  return state;
}

MStatus MConditionMessage::getConditionNames(MStringArray& names) {
  names.clear();
  for (const std::string& n : conditionNames()) names.append(mhost::toMString(n));
  return MS::kSuccess;
}
