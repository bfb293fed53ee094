/*
 * Reads many transforms' local matrices, on the calling thread or split into index ranges over the
 * host's pool. Each range writes only the elements of its own indices, so the tasks need no lock
 * as long as no wanted transform appears twice. The marking function at the end finds such
 * repeats, and the node type test tells which transforms qualify.
 */
#include "solver/LocalMatrixReads.h"

#include "core/HostPoolRun.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MFnTransform.h>
#include <maya/MObjectArray.h>
#include <maya/MObjectHandle.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MTransformationMatrix.h>

#include <algorithm>
#include <utility>

namespace throng {
namespace {

// Whether a connection feeds the node: its reads may then pull what feeds it.
bool isFedByConnection(const MObject& node, MPlugArray* plugs) {
  // The list holds plugs connected in either direction; outgoing connections alone do not make a
  // node fed.
  MFnDependencyNode(node).getConnections(*plugs);
  for (unsigned int p = 0; p < plugs->length(); ++p)
    if ((*plugs)[p].isDestination()) return true;
  return false;
}

}  // namespace

bool isPoolReadableTransform(const MObject& transform) {
  // Compares the exact type because a function set test would also accept joints and other types
  // derived from transform.
  return !transform.isNull() && transform.apiType() == MFn::kTransform;
}

void readLocalMatricesInPool(const StepNodes& transforms, const std::vector<uint8_t>& wanted, MMatrixArray* matrices,
                             std::vector<MVector>* translations, std::vector<uint8_t>* read, bool parallel,
                             const std::function<void(size_t)>& then) {
  const size_t count = std::min<size_t>(transforms.length(), wanted.size());
  // Sized before any task starts, since growing it later would move storage that other tasks
  // write. Entries beyond the shorter input stay 0.
  read->assign(wanted.size(), 0);
  const auto readRun = [&](size_t first, size_t end) {
    // One list per range: it is reused from node to node but never shared between tasks.
    MPlugArray plugs;
    for (size_t i = first; i < end; ++i) {
      if (wanted[i] == 0) continue;
      const MObject& transform = transforms[static_cast<unsigned int>(i)];
      // Leaves the entry's read mark at 0, which tells the caller to read this transform itself.
      if (isFedByConnection(transform, &plugs)) continue;
      const MTransformationMatrix tm = MFnTransform(transform).transformation();
      (*matrices)[static_cast<unsigned int>(i)] = tm.asMatrix();
      if (translations != nullptr) (*translations)[i] = tm.getTranslation(MSpace::kTransform);
      (*read)[i] = 1;
      if (then) then(i);
    }
  };
  // Below a few thousand agents the tasks cost more than they save.
  constexpr size_t kTasks = 16, kLeast = 2048;
  if (!parallel || count < kLeast) {
    readRun(0, count);
    return;
  }
  runRangesOnHostPool(count, kTasks, readRun);
}

void markTransformsNamedOnce(const MObjectArray& transforms, std::vector<uint8_t>* once) {
  const unsigned int count = transforms.length();
  // Null entries keep their 1, as they are never entered among the keys.
  once->assign(count, 1);
  std::vector<std::pair<unsigned int, unsigned int>> keys;  // hash code, index
  keys.reserve(count);
  for (unsigned int i = 0; i < count; ++i)
    if (!transforms[i].isNull()) keys.emplace_back(MObjectHandle(transforms[i]).hashCode(), i);
  // Sorting brings equal hash codes together, so only entries within one group need comparing, not
  // every pair of the crowd.
  std::sort(keys.begin(), keys.end());
  for (size_t a = 0; a < keys.size();) {
    size_t b = a + 1;
    while (b < keys.size() && keys[b].first == keys[a].first) ++b;
    // Different nodes can share a hash code, so the objects themselves decide. If entries 2 and 7
    // name one node, both become 0, not just the later one.
    for (size_t x = a; x < b; ++x)
      for (size_t y = x + 1; y < b; ++y)
        if (transforms[keys[x].second] == transforms[keys[y].second]) (*once)[keys[x].second] = (*once)[keys[y].second] = 0;
    a = b;
  }
}

}  // namespace throng
