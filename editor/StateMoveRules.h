#pragma once
/// The state move tool's rules on plain values: which nodes follow a picked state, and by how
/// much. Pure.

#include <algorithm>
#include <utility>
#include <vector>

namespace throng {

/// A node that follows the drag: it moves by `weight` times the drag's motion.
template <typename Node>
struct LinkedNode {
  Node node;
  float weight = 1.0f;
};

/// The nodes that follow a picked state, from the nodes of its upstream walk `up` and of its
/// downstream walk `down` (each in walk order, the state itself left out): the nodes in both
/// directions fully (in `up`'s order), then those in only one direction by half (first `up`'s,
/// then `down`'s). `both`, when given, receives the nodes in both directions in `up`'s order.
template <typename Node>
std::vector<LinkedNode<Node>> linkStateNeighbours(const std::vector<Node>& up, const std::vector<Node>& down,
                                                  std::vector<Node>* both = nullptr) {
  auto holds = [](const std::vector<Node>& list, const Node& n) {
    return std::find(list.begin(), list.end(), n) != list.end();
  };
  std::vector<LinkedNode<Node>> out;
  for (const Node& n : up) {
    if (!holds(down, n)) continue;
    out.push_back({n, 1.0f});
    if (both) both->push_back(n);
  }
  for (const Node& n : up)
    if (!holds(down, n)) out.push_back({n, 0.5f});
  for (const Node& n : down)
    if (!holds(up, n)) out.push_back({n, 0.5f});
  return out;
}

/// Where a node that started at `start` goes when the drag has moved by `moved`.
inline double draggedCoordinate(double start, float weight, double moved) {
  return start + double(weight) * moved;
}

}  // namespace throng
