#pragma once
/// Components: the elements of a shape (vertices, edges, faces, CVs) that a selection names.

#include <maya/MDagPath.h>
#include <maya/MFn.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <mayahost/Object.h>

#include <string>
#include <vector>

namespace mhost {

/// A single-indexed component: element ids in the order they were added (each once), or
/// "complete" (every element of a shape with `completeCount` of them).
class SingleIndexedComponent : public Object {
 public:
  explicit SingleIndexedComponent(MFn::Type kind) : kind_(kind) {}
  MFn::Type apiType() const override { return kind_; }

  /// Adds the element unless it is there already.
  void add(int element);
  bool has(int element) const;
  /// The elements: the listed ones, or 0 .. completeCount - 1 when complete.
  std::vector<int> elements() const;
  void setComplete(int count) {
    complete_ = true;
    completeCount_ = count;
  }
  bool isComplete() const { return complete_; }
  int completeCount() const { return completeCount_; }

 private:
  MFn::Type kind_;
  std::vector<int> elements_;
  bool complete_ = false;
  int completeCount_ = 0;
};

/// The component behind an object, or null.
SingleIndexedComponent* singleIndexedComponentOf(const MObject& object);

/// The component kind a selection string names after the node ("vtx" gives kMeshVertComponent,
/// "f" kMeshPolygonComponent, "e" kMeshEdgeComponent, "cv" kCurveCVComponent); kInvalid otherwise.
MFn::Type componentKindOf(const std::string& name);
/// The selection string name of a kind ("vtx" …), "" for others.
const char* componentNameOf(MFn::Type kind);

/// Reads a component selection string: "<node>.<kind>[i]", "[a:b]" (both ends included) or "[*]",
/// the node a shape or the transform over one ("cube.vtx[3]", "cubeShape.f[0:2]"). Answers false
/// when the text names no component (no ".kind[...]" after the node); true otherwise, with *status
/// kSuccess and the shape's path and a new component, or kInvalidParameter for an unknown node,
/// kind or shape, a bad range or an index past the shape's elements.
bool parseComponentString(const std::string& text, MDagPath* shapePath, MObject* component, MStatus* status);
/// The selection strings of a component on a shape: one per run of consecutive elements, named
/// after the transform over the shape ("cube.vtx[2:5]"), in the component's order; with
/// `flatten` one per element ("cube.vtx[2]" …); with `longName` after the transform's full path.
std::vector<std::string> componentStrings(const MDagPath& shapePath, const MObject& component, bool flatten = false,
                                          bool longName = false);
/// A component holding the elements of both (those of `first`, then the new ones of `second`).
MObject mergeComponents(const MObject& first, const MObject& second);

}  // namespace mhost
