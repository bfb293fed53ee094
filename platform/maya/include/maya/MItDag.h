#pragma once
/// Walks the DAG below a root (by default the world, which comes first). Depth first is pre-order
/// with children in child order; breadth first goes level by level, children in child order. A
/// filter hides the nodes not of its kind, but the walk still goes below them.

#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

#include <deque>
#include <memory>

class MItDag {
 public:
  enum TraversalType { kInvalidType, kDepthFirst, kBreadthFirst };

  explicit MItDag(TraversalType type = kDepthFirst, MFn::Type filter = MFn::kInvalid,
                  MStatus* status = nullptr);
  /// Restarts from the same root with the same settings.
  MStatus reset();
  MStatus reset(const MObject& root, TraversalType type = kDepthFirst, MFn::Type filter = MFn::kInvalid);
  MStatus reset(const MDagPath& root, TraversalType type = kDepthFirst, MFn::Type filter = MFn::kInvalid);
  bool isDone(MStatus* status = nullptr) const;
  MStatus next();
  /// Skips everything below the current node.
  MStatus prune();
  MObject currentItem(MStatus* status = nullptr) const;
  MObject item(MStatus* status = nullptr) const { return currentItem(status); }
  MStatus getPath(MDagPath& path) const;
  MString fullPathName(MStatus* status = nullptr) const;
  MString partialPathName(MStatus* status = nullptr) const;
  /// The walk's root.
  MObject root(MStatus* status = nullptr);
  /// Levels below the root (the root is 0).
  unsigned int depth(MStatus* status = nullptr) const;
  TraversalType getType(MStatus* status = nullptr) const;

 private:
  struct Entry {
    std::shared_ptr<mhost::Object> node;
    unsigned int depth = 0;
  };
  void advance();
  void expand(const Entry& entry);

  TraversalType type_ = kDepthFirst;
  MFn::Type filter_ = MFn::kInvalid;
  std::shared_ptr<mhost::Object> root_;
  std::deque<Entry> pending_;
  Entry current_;
  bool pruned_ = false;
};
