#pragma once
/// Walks the dependency graph from a root node or plug along connections, upstream or downstream.
///
/// The host's rules: the root comes first when it passes the filter, and a filter never stops the
/// walk. From a root node every connection of the node is followed; from a root plug, the plug's
/// own connections and those of the attributes it affects (downstream) or that affect it
/// (upstream). A node reached through a plug follows only that plug's own connections and those
/// of the attributes affected by it (downstream) or affecting it (upstream); affects relations
/// that involve world-space attributes (a transform's world matrix) are not followed, nor are DAG
/// parent/child links. At a node the branches go in attribute order (array elements by logical
/// index, compound children in order), each plug's connections in the order they were made. At
/// node level each node is met once; at plug level each plug once, so a node may come back through
/// another plug. Only reads the scene: worker threads may walk while the main thread does not write.

#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MStatus.h>

#include <memory>
#include <vector>

class MItDependencyGraph {
 public:
  enum Direction { kDownstream, kUpstream };
  enum Traversal { kDepthFirst, kBreadthFirst };
  enum Level { kNodeLevel, kPlugLevel };

  MItDependencyGraph(MObject& rootNode, MFn::Type filter = MFn::kInvalid, Direction direction = kDownstream,
                     Traversal traversal = kDepthFirst, Level level = kNodeLevel, MStatus* status = nullptr);
  MItDependencyGraph(MPlug& rootPlug, MFn::Type filter = MFn::kInvalid, Direction direction = kDownstream,
                     Traversal traversal = kDepthFirst, Level level = kPlugLevel, MStatus* status = nullptr);
  ~MItDependencyGraph();

  /// Starts again from the root with the current settings.
  MStatus reset();
  MStatus resetTo(MObject& rootNode, MFn::Type filter = MFn::kInvalid, Direction direction = kDownstream,
                  Traversal traversal = kDepthFirst, Level level = kNodeLevel);
  MStatus resetTo(MPlug& rootPlug, MFn::Type filter = MFn::kInvalid, Direction direction = kDownstream,
                  Traversal traversal = kDepthFirst, Level level = kPlugLevel);
  bool isDone(MStatus* status = nullptr) const;
  MStatus next();
  /// Goes no further along the branch below the current node.
  MStatus prune();

  MObject thisNode(MStatus* status = nullptr) const;
  MObject currentItem(MStatus* status = nullptr) const { return thisNode(status); }
  /// The plug of the current node through which the walk reached it (null for a root node).
  MPlug thisPlug(MStatus* status = nullptr) const;
  MPlug currentPlug(MStatus* status = nullptr) const { return thisPlug(status); }
  /// The plug at the other end of that connection (null for the root).
  MPlug previousPlug(MStatus* status = nullptr) const;
  MObject rootNode(MStatus* status = nullptr) const;
  MPlug rootPlug(MStatus* status = nullptr) const;

  Direction currentDirection(MStatus* status = nullptr) const;
  Traversal currentTraversal(MStatus* status = nullptr) const;
  Level currentLevel(MStatus* status = nullptr) const;
  MFn::Type currentFilter(MStatus* status = nullptr) const;
  MStatus setCurrentFilter(MFn::Type filter = MFn::kInvalid);
  MStatus resetFilter();

 private:
  struct Walk;
  std::unique_ptr<Walk> walk_;
};
