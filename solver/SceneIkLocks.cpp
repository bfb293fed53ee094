/*
 * Turns the keys of each IK lock of an action into per-frame weights, and those weights into
 * zones. The scene walk hands over one action node at a time, and its locks are worked through in
 * order: keys read from four input arrays, weights computed over the clip's length, zones derived
 * from the weights, both written back to the node. Nothing is carried from one lock or action to
 * the next.
 */
#include "solver/SceneIkLocks.h"

#include "core/PlugValues.h"
#include "core/SceneGraph.h"
#include "motion/ActionNode.h"
#include "solver/IkLockWeights.h"

#include <maya/MFn.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MPlug.h>
#include <maya/MString.h>

#include <vector>

namespace throng {
namespace {

// Element `element` of the float array that is child 0 of element `lock` of `root`.
MPlug lockElement(const MPlug& root, unsigned lock, unsigned element) {
  return root.elementByLogicalIndex(lock).child(0).elementByLogicalIndex(element);
}

std::vector<IkLockKey> readKeys(const MObject& action, unsigned lock) {
  const MPlug ins1 = namedPlug(action, "IKLockIns1Root");
  const MPlug ins2 = namedPlug(action, "IKLockIns2Root");
  const MPlug outs1 = namedPlug(action, "IKLockOuts1Root");
  const MPlug outs2 = namedPlug(action, "IKLockOuts2Root");
  std::vector<IkLockKey> keys;
  // Without all four key arrays the list is empty, and the caller still writes whatever weights an
  // empty list gives.
  if (ins1.isNull() || ins2.isNull() || outs1.isNull() || outs2.isNull()) return keys;
  for (unsigned j = 0; j < static_cast<unsigned>(kMaxIkLockKeys); ++j) {
    const IkLockKey key{lockElement(ins1, lock, j).asFloat(), lockElement(ins2, lock, j).asFloat(),
                        lockElement(outs1, lock, j).asFloat(), lockElement(outs2, lock, j).asFloat()};
    // The ending key is not stored: when key 2 is the first that ends the list, keys 0 and 1 come
    // back even if key 3 is filled.
    if (endsIkLockKeys(key)) break;
    keys.push_back(key);
  }
  return keys;
}

}  // namespace

void computeIkLocksOfAction(const MObject& action) {
  const MPlug names = namedPlug(action, "ikName");
  const MPlug lockRoot = namedPlug(action, "ikLockRoot");
  const MPlug zoneRoot = namedPlug(action, "ikLZoneRoot");
  if (names.isNull() || lockRoot.isNull() || zoneRoot.isNull()) return;
  const int count = plugShort(action, "length");
  // With the names "a", "b", "", "c", locks 0 and 1 are rebuilt and lock 3 keeps the tables it
  // had.
  for (unsigned lock = 0; names.elementByLogicalIndex(lock).asString().length() > 0; ++lock) {
    const std::vector<float> weights = ikLockWeights(readKeys(action, lock), count);
    for (unsigned f = 0; f < weights.size(); ++f) lockElement(lockRoot, lock, f).setValue(weights[f]);
    const std::vector<short> zones = ikLockZones(weights);
    for (unsigned k = 0; k < zones.size(); ++k)
      lockElement(zoneRoot, lock, k).setValue(static_cast<float>(zones[k]));
  }
}

void computeActionIkLocks() {
  for (MItDependencyNodes it(MFn::kTransform); !it.isDone(); it.next())
    if (hasTypeId(it.item(), HrdAction::id.id())) computeIkLocksOfAction(it.item());
}

}  // namespace throng
