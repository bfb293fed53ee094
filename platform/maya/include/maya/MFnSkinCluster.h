#pragma once
/// Function set over a "skinCluster" node: its influences (the transforms feeding matrix[]), its
/// weights as stored (not normalised), its input and output geometry.
///
/// Influence order is the order of matrix[] by logical index; "influence index" below means the
/// position in that order, which indexForInfluenceObject maps to the logical index of matrix[] and
/// of weightList[v].weights[].

#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MIntArray.h>
#include <maya/MObjectArray.h>

class MFnSkinCluster : public MFnDependencyNode {
 public:
  MFnSkinCluster() = default;
  explicit MFnSkinCluster(const MObject& object, MStatus* status = nullptr);
  MFn::Type type() const override { return MFn::kSkinClusterFilter; }
  MStatus setObject(const MObject& object) override;

  /// The influences' DAG paths in cluster order; answers their count.
  unsigned int influenceObjects(MDagPathArray& paths, MStatus* status = nullptr) const;
  /// The logical index of matrix[] fed by the influence.
  unsigned int indexForInfluenceObject(const MDagPath& path, MStatus* status = nullptr) const;
  /// Per vertex of `components` (every vertex for a null or complete component), the weight of each
  /// influence in cluster order; influenceCount receives the number of influences.
  MStatus getWeights(const MDagPath& shape, const MObject& components, MDoubleArray& weights,
                     unsigned int& influenceCount) const;
  /// Per vertex of `components`, the weight of the one influence at `influenceIndex` (cluster order).
  MStatus getWeights(const MDagPath& shape, const MObject& components, unsigned int influenceIndex,
                     MDoubleArray& weights) const;
  /// Sets weights vertex by vertex for the listed influences (cluster order); values hold
  /// influenceIndices.length() per vertex. With `normalize` each vertex's listed weights are scaled
  /// to sum to 1.
  MStatus setWeights(const MDagPath& shape, const MObject& components, const MIntArray& influenceIndices,
                     const MDoubleArray& values, bool normalize = false, MDoubleArray* oldValues = nullptr);
  /// The shapes (or data) feeding input[k].inputGeometry, and the shapes outputGeometry[k] feeds.
  MStatus getInputGeometry(MObjectArray& objects) const;
  MStatus getOutputGeometry(MObjectArray& objects) const;
  MStatus getPathAtIndex(unsigned int index, MDagPath& path) const;
  unsigned int indexForOutputShape(const MObject& shape, MStatus* status = nullptr) const;
  float envelope(MStatus* status = nullptr) const;
  MStatus setEnvelope(float envelope);
};
