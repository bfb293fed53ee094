#pragma once
// Who may lie inside an agent's field of view: the agents that the vision sensors must test.
//
// Vision has no range, so without help every seeing agent tests every other agent (10,000 walkers
// are 10^8 tests a step). The index keeps the agents that can be seen in a kd-tree of boxes; a
// query drops every box that lies plainly outside the field (behind the agent, beyond the side of
// its view, above or below it) and hands back the agents of the other boxes, in ascending index
// order, marking those of the boxes plainly inside it. The caller still tests the others exactly:
// the index only leaves out agents that the exact test would refuse, and marks only agents that it
// would accept, with room for the rounding of the sensors' single-precision frame change and of
// the angles, so the seen lists do not change.
//
// The field is the vision rule of the sensors: a point q is seen when, with (x, y, z) = q times
// the agent's inverse matrix in single precision, the signed azimuth (the angle between (x, 0, z)
// and +Z) and the signed elevation (between (0, y, z) and +Z) lie within the half angles.
//
// Host-free. A built index is read-only: the decision tasks may query it at the same time, each
// with its own scratch.

#include "perception/NeighbourSearch.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace throng {

/// One agent's field of view: its inverse matrix in single precision (row-vector convention, the
/// translation in row 3) and its half angles in radians, horizontal and vertical.
struct ViewField {
  float inverse[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  float halfX = 0.0f;
  float halfY = 0.0f;
};

/// std::tan(angle), the same value; each thread keeps the last few it worked out, as a crowd's
/// fields have few angles (one field for every agent of a type).
double fieldTangent(double angle);

/// Working storage of one query; one per thread.
struct VisionScratch {
  std::vector<uint64_t> marks;     // two bits per agent: a candidate, plainly inside
  std::vector<uint32_t> pending;   // nodes still to visit
  std::vector<std::pair<double, uint32_t>> nearest;  // nodes still to visit, by squared distance
  std::vector<uint64_t> found;                       // agents (times two) and inside flags, unsorted
};

class VisionIndex {
 public:
  /// Builds over `positions` (agent index = place in the vector); `seeable[i]` 0 leaves agent i
  /// out of every answer (an agent nobody can see). `seeable` must be as long as `positions`.
  /// Agents with a coordinate that is not finite or beyond 1e18 are never culled.
  void build(const std::vector<AgentPosition>& positions, const std::vector<uint8_t>& seeable);

  /// The number of agents of the last build.
  size_t agentCount() const { return agentCount_; }

  /// Replaces `out` with the seeable agents that may lie inside `field`, in ascending index order:
  /// every seeable agent but those the field plainly excludes (so every seeable agent when the
  /// field cannot be culled: a matrix that is not finite, or half angles that are not numbers).
  /// `inside` gets one flag per entry of `out`: 1 where the agent lies plainly inside the field.
  void candidates(const ViewField& field, VisionScratch* scratch, std::vector<int32_t>* out,
                  std::vector<uint8_t>* inside) const;

  /// As candidates, but only agents that may lie within `bound` (a squared distance) of `centre`:
  /// none is left out whose single-precision squared distance from `centre` is at most `bound`.
  /// Its cost follows the agents near `centre`, not the crowd.
  void candidatesWithin(const ViewField& field, const float (&centre)[3], double bound, VisionScratch* scratch,
                        std::vector<int32_t>* out, std::vector<uint8_t>* inside) const;

  /// Hands the agents that may lie inside `field` to `visit` (agent, plainly inside), the boxes
  /// nearest `centre` first (agents of one box in any order; the agents kept out of the tree
  /// first), until `visit` answers true.
  void visitNearestFirst(const ViewField& field, const float (&centre)[3], VisionScratch* scratch,
                         const std::function<bool(int32_t, bool)>& visit) const;

 private:
  using Node = KdTreeNode;  // bounds of its agents in x, y, z; begin and end in agents_

  uint32_t buildNode(uint32_t begin, uint32_t end, const std::vector<AgentPosition>& positions);

  size_t agentCount_ = 0;
  std::vector<Node> nodes_;
  std::vector<int32_t> agents_;  // the tree's agents, bucket by bucket
  std::vector<int32_t> loose_;   // seeable agents kept out of the tree: always answered
};

}  // namespace throng
