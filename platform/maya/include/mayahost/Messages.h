#pragma once
/// The host's side of the message classes: sending scene and condition messages, and the scene
/// operations framed by them. The selection layer (Selection.h) sends the model messages, the
/// time layer (TimeControl.h) the time messages. Everything here runs on the main
/// thread, synchronously: every callback has run when a function returns.

#include <maya/MStatus.h>
#include <mayahost/Callbacks.h>

#include <functional>
#include <string>
#include <vector>

class MTime;

namespace mhost {

class Node;

/// The scene message a number stands for in the numbering of host interface version
/// `apiVersion` (201000 … 201400); InvalidCallbackKind when that version has no such number.
/// The save messages are 30/9/10 (check, before, after) up to 2013 and 32/11/12 from 2014.
CallbackKind sceneMessageKind(int number, int apiVersion);
/// The number of a scene message in a version's numbering; -1 for a kind that is no scene message.
int sceneMessageNumber(CallbackKind kind, int apiVersion);
/// The version whose numbering this process reads: the emulated version, or the headers' own
/// version while none is chosen.
int messageApiVersion();

/// Runs the before-save check callbacks in order, each given a flag that starts true. The first
/// that answers false cancels: the rest are not asked and the result is false.
bool runSaveCheck();
/// Runs the callbacks of a scene message without an answer (SceneBeforeNew … SceneAfterSave).
/// A check kind is refused (use runSaveCheck).
void fireSceneMessage(CallbackKind kind);
/// Time-change or force-update callbacks with the new time (the time layer sends these).
void fireTimeMessage(CallbackKind kind, const MTime& time);

/// Node-added or node-removed callbacks (NodeAdded, NodeRemoved) for `node`: those whose node
/// type is the node's type or one it derives from ("dependNode": every node). The scene sends them
/// when it made a node and before it deletes one.
void fireNodeMessage(CallbackKind kind, Node* node);
/// The DAG layer's parenting messages: with `added`, after `child` got `parent` (parent-added,
/// then the all-changes callbacks with kParentAdded and kChildAdded); otherwise before `child`
/// loses `parent` (parent-removed, then kParentRemoved and kChildRemoved).
void fireParentMessage(bool added, Node* child, Node* parent);

/// Saves with the host's messages: the save check (a false answer cancels: `write` does not run,
/// *cancelled becomes true and the result is kFailure), the before-save callbacks, `write`, then
/// the after-save callbacks. The after-save callbacks run even when `write` fails, so that
/// callbacks that change the scene for the file can undo it; the result is then write's failure.
MStatus saveWithMessages(const std::function<MStatus()>& write, bool* cancelled = nullptr);
/// Opens with the host's messages: before-open, `read`, after-open (also after a failed read).
MStatus openWithMessages(const std::function<MStatus()>& read);
/// A new scene with the host's messages: before-new, Scene::newScene(), after-new.
void newSceneWithMessages();

// ---- conditions ----
/// Makes a condition known (with its starting state); known conditions can take callbacks.
/// Declaring a known condition again changes nothing.
void declareCondition(const std::string& name, bool initialState = false);
/// Changes a known condition's state; when the state really changes, the condition callbacks run
/// with the new state. Fails with kInvalidParameter for an unknown condition.
MStatus setConditionState(const std::string& name, bool state);
/// The state of a condition; false when unknown (and *known is set to false).
bool conditionState(const std::string& name, bool* known = nullptr);
std::vector<std::string> conditionNames();

}  // namespace mhost
