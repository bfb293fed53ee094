/*
 * Walks a geometry node's children as parts and appends the shapes each part yields for one agent
 * to the caller's array, which is added to and not cleared. collectGeometryMeshes hands each child
 * and its index to collectRenderMeshes, which takes a direct shape or descends into one child,
 * asking renderMeshVariant which one when there are several. The child index feeds that draw, so
 * reordering the parts can change an agent's variants.
 */
#include "cache/RenderMeshes.h"

#include "core/Random.h"

#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MItDag.h>

#include <cstdint>
#include <string>

namespace throng {

namespace {

bool renderMeshIsUsable(const MObject& shape) {
  return shape.hasFn(MFn::kMesh) && !MFnDagNode(shape).isIntermediateObject();
}

// Every usable mesh at or below `root`, in the walk's order.
void appendUsableMeshesBelow(const MDagPath& root, MItDag::TraversalType order, MDagPathArray* meshes) {
  MItDag walk;
  walk.reset(root, order, MFn::kMesh);
  for (; !walk.isDone(); walk.next()) {
    MDagPath path;
    if (walk.getPath(path) == MS::kSuccess && renderMeshIsUsable(path.node())) meshes->append(path);
  }
}

}  // namespace

MObject geometryNodeOf(const MObject& agentGroup) {
  MObject found;
  if (agentGroup.isNull() || !agentGroup.hasFn(MFn::kDagNode)) return found;
  MFnDagNode group(agentGroup);
  for (unsigned int i = 0; i < group.childCount(); ++i) {
    const MObject child = group.child(i);
    if (std::string(MFnDependencyNode(child).name().asChar()).find("Geometry_") != std::string::npos) found = child;
  }
  return found;
}

int renderMeshVariant(int agentId, int partIndex, unsigned int variantCount) {
  if (variantCount == 0) return 0;
  float low = 0.0f;
  float high = static_cast<float>(variantCount);
  // The sum is formed in double and then narrowed to float: part 2 gives 2.46 + 19.21687 =
  // 21.67687. Moving this point with the index lets parts of one agent draw differently under the
  // same seed.
  const float x = static_cast<float>(partIndex * 1.23 + 19.216869354248047);
  const int drawn = static_cast<int>(seededRandomInRange(static_cast<std::uint32_t>(agentId), x, &low, &high));
  // The draw lies in [0, count); keep a rounding at the top inside the children.
  if (drawn < 0) return 0;
  // With 3 variants a draw of 2.7 truncates to 2, while one rounded up to 3.0 would index past the
  // last child and so becomes 2.
  return drawn >= static_cast<int>(variantCount) ? static_cast<int>(variantCount) - 1 : drawn;
}

void collectRenderMeshes(const MDagPath& part, MDagPathArray* meshes, int agentId, int partIndex) {
  const unsigned int count = part.childCount();
  if (count == 0) return;
  // Only the first child's type decides: a part that starts with a transform is treated as a group
  // even if a mesh shape follows.
  if (part.child(0).hasFn(MFn::kMesh)) {
    for (unsigned int i = 0; i < count; ++i) {
      const MObject shape = part.child(i);
      if (!renderMeshIsUsable(shape)) continue;
      MDagPath path(part);
      if (path.push(shape) == MS::kSuccess) meshes->append(path);
      return;
    }
  }
  // A mesh transform whose shapes are all intermediate comes here too and finds nothing usable.
  const bool single = count == 1;
  const unsigned int chosen = single ? 0u : static_cast<unsigned int>(renderMeshVariant(agentId, partIndex, count));
  MDagPath below(part);
  if (below.push(part.child(chosen)) != MS::kSuccess) return;
  appendUsableMeshesBelow(below, single ? MItDag::kBreadthFirst : MItDag::kDepthFirst, meshes);
}

void collectGeometryMeshes(const MDagPath& geometryNode, int agentId, MDagPathArray* meshes) {
  const unsigned int count = geometryNode.childCount();
  for (unsigned int i = 0; i < count; ++i) {
    MDagPath part(geometryNode);
    // The index counts parts that yield nothing too, so an empty part does not shift the draws of
    // those after it.
    if (part.push(geometryNode.child(i)) == MS::kSuccess) collectRenderMeshes(part, meshes, agentId, static_cast<int>(i));
  }
}

}  // namespace throng
