/*
 * Reads and writes the weights, influences, geometry connections and envelope of a skin cluster
 * node. Influences are found from the connections into the cluster's matrix array and sorted by
 * logical index. Weight calls address an influence by its position in that sorted list, while the
 * stored weights are keyed by the logical index, so the code translates between the two. Weight
 * arrays run vertex by vertex, with the influences side by side within each vertex. Nothing is
 * cached apart from object_, so each call looks at the current connections again.
 */
#include <maya/MFnSkinCluster.h>

#include <maya/MFnMesh.h>
#include <mayahost/Access.h>
#include <mayahost/Component.h>
#include <mayahost/Dag.h>
#include <mayahost/Geometry.h>
#include <mayahost/StatusOut.h>

#include <numeric>

#include "GeometryInternal.h"

using mhost::Node;

namespace {

// Ties a logical index of the matrix array to the node that drives it. The position in the list
// from influencesOf is the other index in use: with logical indices 0, 2 and 5, position 1 means
// logical 2.
struct Influence {
  int logical;
  Node* node;
};

// matrix[] elements by logical index, with the transform feeding each.
std::vector<Influence> influencesOf(Node* cluster) {
  std::vector<Influence> out;
  if (!cluster) return out;
  const mhost::SkinAttributes& A = mhost::skinAttributes();
  mhost::Scene& scene = mhost::Scene::current();
  std::vector<mhost::Connection*> feeding =
      scene.connectionsOf(mhost::plugAt(cluster, A.matrix), true, false);
  // The map sorts by logical index, whatever order the connections arrive in. If an index occurs
  // twice, the later connection wins.
  std::map<int, Node*> byIndex;
  for (mhost::Connection* c : feeding) {
    // A connection without a usable element index cannot be assigned to an influence and is
    // skipped.
    if (c->destination.indices.size() == 0 || c->destination.indices[0] < 0) continue;
    // Sources that are not DAG nodes are ignored, which leaves gaps in the logical indices but not
    // in the positions.
    if (mhost::isDagNode(c->source.node)) byIndex[c->destination.indices[0]] = c->source.node;
  }
  for (const auto& e : byIndex) out.push_back({e.first, e.second});
  return out;
}

// The vertices a component names on the cluster's output (all of them without one).
std::vector<int> verticesOf(const MDagPath& shape, const MObject& components) {
  mhost::SingleIndexedComponent* c = mhost::singleIndexedComponentOf(components);
  // A complete component names no individual elements, so it is handled like a missing one and
  // expands to the full vertex range.
  if (c && !c->isComplete()) return c->elements();
  int count = MFnMesh(shape).numVertices();
  // Clamped because a negative count would turn into an enormous size when cast to size_t.
  std::vector<int> all(static_cast<size_t>(std::max(0, count)));
  std::iota(all.begin(), all.end(), 0);
  return all;
}

}  // namespace

MFnSkinCluster::MFnSkinCluster(const MObject& object, MStatus* status) {
  setStatus(status, setObject(object));
}

MStatus MFnSkinCluster::setObject(const MObject& object) {
  if (!object.hasFn(MFn::kSkinClusterFilter)) {
    // A rejected object also detaches the one held before.
    object_ = MObject();
    return MS::kInvalidParameter;
  }
  object_ = object;
  return MS::kSuccess;
}

unsigned int MFnSkinCluster::influenceObjects(MDagPathArray& paths, MStatus* status) const {
  paths.clear();
  Node* cluster = mhost::nodeOf(object_);
  if (!cluster) {
    setStatus(status, MS::kFailure);
    return 0;
  }
  for (const Influence& i : influencesOf(cluster)) {
    MDagPath p;
    // An influence for which no path is found is left out, and the returned count is the number of
    // paths.
    if (MDagPath::getAPathTo(mhost::objectHandle(i.node->shared_from_this()), p)) paths.append(p);
  }
  setStatus(status, MS::kSuccess);
  return paths.length();
}

unsigned int MFnSkinCluster::indexForInfluenceObject(const MDagPath& path, MStatus* status) const {
  for (const Influence& i : influencesOf(mhost::nodeOf(object_))) {
    // Compares nodes and not paths, so the route by which the path reaches the node does not
    // matter. The result is the logical index, not the position in the list.
    if (i.node == mhost::lastNodeOf(path)) {
      setStatus(status, MS::kSuccess);
      return static_cast<unsigned int>(i.logical);
    }
  }
  setStatus(status, MS::kInvalidParameter);
  return 0;
}

// Returns a dense table of vertices times influences, although storage is sparse. Influence i of
// the v-th listed vertex is at v * influenceCount + i, where v counts the listed vertices and is
// not the vertex number.
MStatus MFnSkinCluster::getWeights(const MDagPath& shape, const MObject& components, MDoubleArray& weights,
                                   unsigned int& influenceCount) const {
  Node* cluster = mhost::nodeOf(object_);
  if (!cluster) return MS::kFailure;
  std::vector<Influence> influences = influencesOf(cluster);
  std::map<int, std::map<int, double>> stored = mhost::skinWeights(cluster);
  weights.clear();
  for (int v : verticesOf(shape, components)) {
    auto row = stored.find(v);
    for (const Influence& i : influences) {
      // A vertex or influence without a stored entry counts as weight 0. Leaving it out would
      // shift all the values after it.
      double w = 0.0;
      if (row != stored.end()) {
        auto it = row->second.find(i.logical);
        if (it != row->second.end()) w = it->second;
      }
      weights.append(w);
    }
  }
  influenceCount = static_cast<unsigned int>(influences.size());
  return MS::kSuccess;
}

MStatus MFnSkinCluster::getWeights(const MDagPath& shape, const MObject& components,
                                   unsigned int influenceIndex, MDoubleArray& weights) const {
  MDoubleArray all;
  unsigned int count = 0;
  MStatus st = getWeights(shape, components, all, count);
  if (!st) return st;
  // Also catches a cluster without influences. A count of 0 would make the step of the loop below
  // zero, and it would not end.
  if (influenceIndex >= count) return MS::kInvalidParameter;
  weights.clear();
  // Steps through one column of the table. With 3 influences and index 1 it takes entries 1, 4, 7
  // and so on.
  for (unsigned int i = influenceIndex; i < all.length(); i += count) weights.append(all[i]);
  return MS::kSuccess;
}

// Expects values in vertex order, one per listed influence: 3 vertices and 2 influences need 6
// values, and the last vertex uses entries 4 and 5. Influences that are not listed are not
// written.
MStatus MFnSkinCluster::setWeights(const MDagPath& shape, const MObject& components,
                                   const MIntArray& influenceIndices, const MDoubleArray& values,
                                   bool normalize, MDoubleArray* oldValues) {
  Node* cluster = mhost::nodeOf(object_);
  if (!cluster) return MS::kFailure;
  std::vector<Influence> influences = influencesOf(cluster);
  std::vector<int> vertices = verticesOf(shape, components);
  unsigned int per = influenceIndices.length();
  if (per == 0 || values.length() != per * vertices.size()) return MS::kInvalidParameter;
  // All the positions are checked before the first write, so a bad index cannot leave the weights
  // half changed.
  for (int i : mhost::itemsOf(influenceIndices)) {
    if (i < 0 || static_cast<size_t>(i) >= influences.size()) return MS::kInvalidParameter;
  }
  // Has to happen before the writing loop, or it would record the new weights. The entries follow
  // the layout of values, so they can be passed back with the same influenceIndices to restore the
  // weights, with normalize off.
  if (oldValues) {
    MDoubleArray all;
    unsigned int count = 0;
    getWeights(shape, components, all, count);
    oldValues->clear();
    for (size_t v = 0; v < vertices.size(); ++v) {
      for (int i : mhost::itemsOf(influenceIndices))
        oldValues->append(all[static_cast<unsigned int>(v * count + static_cast<size_t>(i))]);
    }
  }
  const mhost::SkinAttributes& A = mhost::skinAttributes();
  for (size_t v = 0; v < vertices.size(); ++v) {
    double sum = 0.0;
    for (unsigned int k = 0; k < per; ++k) sum += values[static_cast<unsigned int>(v * per + k)];
    for (unsigned int k = 0; k < per; ++k) {
      double w = values[static_cast<unsigned int>(v * per + k)];
      // Divides by the sum of the values given for this vertex: 1 and 3 become 0.25 and 0.75. A
      // sum of 0 is left alone, since there is nothing to scale and the division would fail.
      if (normalize && sum != 0.0) w /= sum;
      mhost::PlugRef p = mhost::plugAt(cluster, A.weights);
      p.indices[0] = vertices[v];
      // Translates the caller's position into the logical index that the weights plug uses. The
      // two differ as soon as the matrix array has gaps.
      p.indices[1] = influences[static_cast<size_t>(influenceIndices[k])].logical;
      MStatus st = mhost::Scene::current().setValue(p, mhost::Value(w));
      // Stops at the first write that fails. Weights already set in this call are not rolled back
      // here.
      if (!st) return st;
    }
  }
  return MS::kSuccess;
}

// Lists the source node of each connection into the input attribute, so a node connected more than
// once appears more than once.
MStatus MFnSkinCluster::getInputGeometry(MObjectArray& objects) const {
  Node* cluster = mhost::nodeOf(object_);
  if (!cluster) return MS::kFailure;
  objects.clear();
  const mhost::SkinAttributes& A = mhost::skinAttributes();
  for (mhost::Connection* c :
       mhost::Scene::current().connectionsOf(mhost::plugAt(cluster, A.input), true, false))
    objects.append(mhost::objectHandle(c->source.node->shared_from_this()));
  return MS::kSuccess;
}

MStatus MFnSkinCluster::getOutputGeometry(MObjectArray& objects) const {
  Node* cluster = mhost::nodeOf(object_);
  if (!cluster) return MS::kFailure;
  objects.clear();
  const mhost::SkinAttributes& A = mhost::skinAttributes();
  // The last two arguments are swapped compared with the input query, because here the cluster is
  // the source and the wanted nodes are the destinations.
  for (mhost::Connection* c :
       mhost::Scene::current().connectionsOf(mhost::plugAt(cluster, A.outputGeometry), false, true))
    objects.append(mhost::objectHandle(c->destination.node->shared_from_this()));
  return MS::kSuccess;
}

// index counts entries in the order getOutputGeometry lists them, and a value past the end gives
// kInvalidParameter.
MStatus MFnSkinCluster::getPathAtIndex(unsigned int index, MDagPath& path) const {
  MObjectArray outputs;
  MStatus st = getOutputGeometry(outputs);
  if (!st) return st;
  if (index >= outputs.length()) return MS::kInvalidParameter;
  return MDagPath::getAPathTo(outputs[index], path);
}

unsigned int MFnSkinCluster::indexForOutputShape(const MObject& shape, MStatus* status) const {
  Node* cluster = mhost::nodeOf(object_);
  const mhost::SkinAttributes& A = mhost::skinAttributes();
  if (cluster) {
    for (mhost::Connection* c :
         mhost::Scene::current().connectionsOf(mhost::plugAt(cluster, A.outputGeometry), false, true)) {
      if (c->destination.node == mhost::nodeOf(shape) && c->source.indices.size() > 0) {
        setStatus(status, MS::kSuccess);
        // Returns the element of outputGeometry that feeds the shape. A negative element index is
        // reported as 0, because the unsigned result could not represent it.
        return static_cast<unsigned int>(std::max(0, c->source.indices[0]));
      }
    }
  }
  // Reached without a cluster as well as for a shape it does not feed. The 0 returned is also a
  // valid index, so only the status tells them apart.
  setStatus(status, MS::kInvalidParameter);
  return 0;
}

float MFnSkinCluster::envelope(MStatus* status) const {
  Node* cluster = mhost::nodeOf(object_);
  setStatus(status, cluster ? MS::kSuccess : MS::kFailure);
  return cluster ? static_cast<float>(
                       mhost::readNumberPlug(mhost::plugAt(cluster, mhost::skinAttributes().envelope)))
                 : 0.0f;
}

// Stores the value as a double, as the weights are, and does not clamp it to a range here.
MStatus MFnSkinCluster::setEnvelope(float envelope) {
  Node* cluster = mhost::nodeOf(object_);
  if (!cluster) return MS::kFailure;
  return mhost::Scene::current().setValue(mhost::plugAt(cluster, mhost::skinAttributes().envelope),
                                          mhost::Value(static_cast<double>(envelope)));
}
