#pragma once
/// What the plug-in registers with the host, as one ordered table: every node type with its type
/// id and kind, every command, the two viewport renderers, the tool's context command and the
/// eight scene callbacks, in the order in which the load registers them. The unload takes the
/// rows in the order of their `unloadOrder` (plugin/PluginEntry.h).
///
/// A row whose code is not built yet stays in the table with a null creator (a callback: a null
/// handler) and is skipped by load and unload. Turning a row on means filling in its functions.

#include <maya/MFnPlugin.h>
#include <maya/MString.h>

#include <cstddef>

class MTime;
class MViewportRenderer;

namespace throng {

enum class RowKind { kNodeType, kCommand, kRenderer, kContextCommand, kCallback };

/// How a node type is registered: a dependency node (registerNode, kDependNode), a locator
/// (registerNode, kLocatorNode) or a transform (registerTransform with HrdNodeMatrix).
enum class NodeKind { kDependency, kLocator, kTransform };

/// The host events the plug-in listens to, in the order the load adds them.
enum class HostEvent {
  kBeforeSaveCheck,    ///< MSceneMessage::addCheckCallback with the build's before-save check number
  kBeforeSave,         ///< MSceneMessage::addCallback with the build's before-save number
  kAfterSave,          ///< MSceneMessage::addCallback with the build's after-save number
  kSelectionChanged,   ///< MModelMessage::kActiveListModified
  kTimeChange,         ///< MDGMessage::addTimeChangeCallback
  kForceUpdate,        ///< MDGMessage::addForceUpdateCallback
  kBeforeDuplicate,    ///< MModelMessage::addBeforeDuplicateCallback
  kPlaybackCondition,  ///< MConditionMessage::addConditionCallback on "playingBack"
};
constexpr int kHostEventCount = 8;

/// Handlers take only what they need; the plug-in's forwarders adapt the host's signatures.
using BasicHandler = void (*)();
/// Sets `*answer` to false to cancel the save.
using CheckHandler = void (*)(bool* answer);
/// Receives the new current time.
using TimeHandler = void (*)(const MTime& time);
/// Receives the condition's new state.
using StateHandler = void (*)(bool state);
/// Makes a renderer object with new; null when there is no memory.
using RendererMaker = MViewportRenderer* (*)();

/// One row of the table. Build rows with the functions below.
struct Registration {
  RowKind kind = RowKind::kNodeType;
  /// Node type, command, renderer or context command name; for a callback, its handler's name.
  const char* name = nullptr;
  /// Place of the row in the unload order (smaller first).
  int unloadOrder = 0;

  // Node types.
  NodeKind nodeKind = NodeKind::kDependency;
  unsigned int typeId = 0;
  const char* classification = nullptr;  ///< null: none
  /// Printed with the failed status when the registration fails; null: "registerNode " + name.
  /// Renderers: always set.
  const char* failureText = nullptr;
  MCreatorFunction creator = nullptr;  ///< node types, commands, the context command; null: not built
  MInitializeFunction initialize = nullptr;

  // Commands.
  bool hasSyntax = false;  ///< the command registers a syntax function
  MCreateSyntaxFunction syntax = nullptr;

  // Renderers.
  RendererMaker makeRenderer = nullptr;  ///< null: not built

  // Callbacks: the handler of the row's event, the one of the matching type; null: not built.
  HostEvent event = HostEvent::kBeforeSaveCheck;
  BasicHandler basicHandler = nullptr;
  CheckHandler checkHandler = nullptr;
  TimeHandler timeHandler = nullptr;
  StateHandler stateHandler = nullptr;

  /// Whether the code behind the row exists.
  bool built() const;
  /// The text printed with a failed registration status ("registerNode HrdBound", "register
  /// HrdThrongInfoCmd", the row's own text where it has one).
  MString registrationFailureText() const;
  /// The text printed with a failed deregistration status ("deregisterNode HrdGlobal",
  /// "deregisterCmd HrdAgentMatchCmd"; renderers share one text).
  MString deregistrationFailureText() const;
};

Registration nodeTypeRow(const char* name, NodeKind kind, unsigned int typeId, int unloadOrder,
                         MCreatorFunction creator, MInitializeFunction initialize,
                         const char* failureText = nullptr, const char* classification = nullptr);
Registration commandRow(const char* name, bool hasSyntax, int unloadOrder, MCreatorFunction creator,
                        MCreateSyntaxFunction syntax);
Registration rendererRow(const char* name, int unloadOrder, RendererMaker make, const char* failureText);
Registration contextCommandRow(const char* name, int unloadOrder, MCreatorFunction creator);
Registration basicCallbackRow(const char* handlerName, HostEvent event, int unloadOrder,
                              BasicHandler handler);
Registration checkCallbackRow(const char* handlerName, HostEvent event, int unloadOrder,
                              CheckHandler handler);
Registration timeCallbackRow(const char* handlerName, HostEvent event, int unloadOrder, TimeHandler handler);
Registration stateCallbackRow(const char* handlerName, HostEvent event, int unloadOrder,
                              StateHandler handler);

/// A view of a table.
struct RegistrationTable {
  const Registration* rows = nullptr;
  std::size_t size = 0;
  const Registration* begin() const { return rows; }
  const Registration* end() const { return rows + size; }
};

/// The plug-in's table: 41 node types (38, then the 25 commands, then HrdDecision, HrdBrain and
/// HrdBrainPost), the transition-map and brain-view renderers, "HrdStateContextTool" and the
/// eight callbacks, in load order.
RegistrationTable throngRegistrations();

/// The type id of HrdNodeMatrix, the matrix class of every transform node type.
constexpr unsigned int kNodeMatrixTypeId = 1140874;

}  // namespace throng
