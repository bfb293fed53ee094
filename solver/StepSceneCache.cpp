/*
 * Keeps a scene walk usable between steps by counting changes. Host messages only mark the walk
 * stale and raise the count; no walking happens inside a callback. The agent lists are swapped out
 * to a step and swapped back, and the count decides whether the returned lists still fit.
 */
#include "solver/StepSceneCache.h"

#include <maya/MDGMessage.h>
#include <maya/MDagMessage.h>
#include <maya/MMessage.h>
#include <maya/MSceneMessage.h>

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
  // The callbacks hold a raw pointer to this object, so they must be gone before it is.
  if (callbacks_.length() > 0) MMessage::removeCallbacks(callbacks_);
}

void StepSceneCache::listen() {
  if (callbacks_.length() > 0) return;
  // A failed registration gives id 0 and is dropped, which leaves the total short of the six that
  // keep() requires.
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

StepSceneCache::Loan StepSceneCache::lendAgents(StepNodes* nodes, StepNodes* transforms) {
  Loan loan;
  // A nested step gets copies and a loan with lent false, so returning it leaves the outer loan
  // untouched.
  if (lent_) {
    nodes->assign(scene.agents);
    transforms->assign(places.transforms);
    return loan;
  }
  // After keep() moves the count from 4 to 5 the lists are refilled once; later steps find 5 on
  // both sides and only swap.
  if (listsChanges_ != changes_ || nodes_.length() != scene.agents.length() ||
      transforms_.length() != places.transforms.length()) {
    nodes_.assign(scene.agents);
    transforms_.assign(places.transforms);
    listsChanges_ = changes_;
  }
  nodes->swap(nodes_);
  transforms->swap(transforms_);
  lent_ = true;
  loan.lent = true;
  loan.changes = changes_;
  return loan;
}

void StepSceneCache::returnAgents(const Loan& loan, StepNodes* nodes, StepNodes* transforms) {
  if (!loan.lent) return;
  // Cleared before the count is compared, so that even a stale loan frees the lists for the next
  // step.
  lent_ = false;
  if (loan.changes != changes_) return;
  nodes_.swap(*nodes);
  transforms_.swap(*transforms);
}

void StepSceneCache::keep() {
  listen();
  // Without every message the cache could miss a change: it then keeps nothing.
  current_ = callbacks_.length() == 6;
  // Also voids loans taken before this walk.
  ++changes_;
}

}  // namespace throng
