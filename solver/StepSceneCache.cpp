#include "solver/StepSceneCache.h"

#include <maya/MDGMessage.h>
#include <maya/MDagMessage.h>
#include <maya/MMessage.h>
#include <maya/MSceneMessage.h>

#include <utility>

namespace throng {
namespace {

StepSceneCache* cacheOf(void* clientData) {
  return static_cast<StepSceneCache*>(clientData);
}

void nodeChanged(MObject&, void* clientData) {
  cacheOf(clientData)->forget();
}

void parentChanged(MDagPath&, MDagPath&, void* clientData) {
  cacheOf(clientData)->forget();
}

void sceneReplaced(void* clientData) {
  cacheOf(clientData)->forget();
}

}  // namespace

StepSceneCache::~StepSceneCache() {
  if (callbacks_.length() > 0) MMessage::removeCallbacks(callbacks_);
}

void StepSceneCache::listen() {
  if (callbacks_.length() > 0) return;
  const auto add = [this](MCallbackId id) {
    if (id != 0) callbacks_.append(id);
  };
  add(MDGMessage::addNodeAddedCallback(nodeChanged, kDefaultNodeType, this));
  add(MDGMessage::addNodeRemovedCallback(nodeChanged, kDefaultNodeType, this));
  add(MDagMessage::addParentAddedCallback(parentChanged, this));
  add(MDagMessage::addParentRemovedCallback(parentChanged, this));
  add(MSceneMessage::addCallback(MSceneMessage::kAfterNew, sceneReplaced, this));
  add(MSceneMessage::addCallback(MSceneMessage::kAfterOpen, sceneReplaced, this));
}

void StepSceneCache::keep() {
  // A fresh walk: the cache holds its own lists again, and a step holding older ones keeps them.
  lentAgents_ = lentTransforms_ = nullptr;
  listen();
  // Without every message the cache could miss a change: it then keeps nothing.
  current_ = callbacks_.length() == 6;
  ++changes_;
}

bool StepSceneCache::lend(MObjectArray* agents, MObjectArray* transforms) {
  if (lentAgents_ != nullptr) return false;
  *agents = std::move(scene.agents);
  *transforms = std::move(places.transforms);
  lentAgents_ = agents;
  lentTransforms_ = transforms;
  return true;
}

void StepSceneCache::takeBack(MObjectArray* agents, MObjectArray* transforms) {
  if (lentAgents_ != agents || lentTransforms_ != transforms) return;
  scene.agents = std::move(*agents);
  places.transforms = std::move(*transforms);
  lentAgents_ = lentTransforms_ = nullptr;
}

}  // namespace throng
