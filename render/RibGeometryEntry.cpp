/*
 * Fills an entry from one or two samples of the same shape. The descriptive fields are overwritten
 * on every call, while the matrices accumulate and the built objects go to `sample0`, then
 * `sample1`. What the first call stores about pose and bound feeds the request of the second, so
 * samples must arrive in time order.
 */
#include "render/RibGeometryEntry.h"

namespace throng {

void addGeometrySample(RibGeometryEntry* entry, const GeometrySample& sample) {
  entry->hidden = sample.hidden;
  entry->owner = sample.owner;
  entry->isAgent = sample.isAgent;
  entry->agentId = sample.agentId;
  entry->procedural = sample.procedural;
  entry->agentType = sample.agentType;
  entry->geometryIndex = sample.geometryIndex;
  entry->programPath = sample.programPath;
  entry->assetsFolder = sample.assetsFolder;
  entry->path = sample.path;
  entry->sampleMatrices.append(sample.sampleMatrix);

  RibProceduralArgs args;
  args.procedural = sample.procedural;
  args.agentType = sample.agentType;
  args.geometryIndex = sample.geometryIndex;
  args.programPath = sample.programPath;
  args.assetsFolder = sample.assetsFolder;
  args.ownerWorldMatrix = sample.ownerWorldMatrix;
  // Still empty on the first call, since the pose and bound are stored below, after that object is
  // built.
  args.firstPose = entry->firstPose;
  args.firstBound = entry->firstBound;
  args.pose = sample.pose;
  args.shutterOpen = sample.shutterOpen;
  args.shutterClose = sample.shutterClose;
  auto object = std::make_shared<RibObj>(sample.owner, sample.path, args);

  if (!entry->sample0) {
    entry->sample0 = std::move(object);
    if (sample.procedural && sample.compareSamples) {
      entry->firstPose = sample.pose;
      const MBoundingBox box = agentWorldBound(sample.owner, sample.ownerWorldMatrix);
      if (!box.isEmpty()) {
        entry->firstBound.append(box.min());
        entry->firstBound.append(box.max());
      }
    }
    return;
  }
  entry->sample1 = std::move(object);
  // Exact comparison: the smallest difference in an element counts as motion.
  entry->transformMoves = !(entry->sample0->matrix == entry->sample1->matrix);
  if (sample.compareSamples) {
    // A sample without data on either side counts as not moving.
    entry->geometryMoves = entry->sample0->data && entry->sample1->data &&
                           !entry->sample0->data->matchesSample(*entry->sample1->data);
  }
}

}  // namespace throng
