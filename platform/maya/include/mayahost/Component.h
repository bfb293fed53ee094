#pragma once
/// Components: the elements of a shape (vertices, edges, faces, CVs) that a selection names.

#include <maya/MFn.h>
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

}  // namespace mhost
