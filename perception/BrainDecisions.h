#pragma once
// The compiled decisions of every agent type: one array of records per type, one record per
// decision node of the type's decision trees, in the order that the decision evaluation walks
// them with a running record counter of its own:
//   - each root in list order, and right after it the records of its descendants;
//   - below a node, first all its decision children in child order, then, child by child, what
//     lies below each of them.
// So for a root R with children A (children A1, A2) and B (child B1) the order is R, A, B, A1, A2,
// B1. Children that are not decisions are passed over with everything below them; a decision
// below such a child is counted (its type's array has a record for it) but never compiled, so
// the array ends with records as constructed: enabled, without inputs or outputs.
//
// The scene is seen through DecisionTreeAccess, so the order is the same whatever holds the
// nodes; the plug-in passes the host's DAG (see DecisionScene.h).

#include "perception/CompiledDecision.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace throng {

/// How the compiler sees the nodes below the decision roots.
template <class Node>
struct DecisionTreeAccess {
  /// True for a decision node.
  std::function<bool(const Node&)> isDecision;
  /// The node's DAG children, in child order.
  std::function<std::vector<Node>(const Node&)> children;
  /// Compiles one decision node into a freshly made record (raising the flag for text that no
  /// keyword family claims).
  std::function<void(const Node&, CompiledDecisionData*, uint8_t*)> compile;
};

/// The records of one agent type.
template <class Node>
using CompiledDecisionArray = std::vector<BasicCompiledDecision<Node>>;

/// One entry per agent type, null for a type without decision nodes. Owned by the solver step,
/// kept from one step to the next and read (never written) by the decision tasks.
template <class Node>
using CompiledDecisionTable = std::vector<std::unique_ptr<CompiledDecisionArray<Node>>>;

/// The number of decision nodes in the DAG below the roots, the roots included, walking nodes
/// of every kind depth first. Not limited to 16 bits: a type may hold any number of decisions.
template <class Node>
size_t countDecisionNodes(const std::vector<Node>& roots, const DecisionTreeAccess<Node>& access) {
  size_t count = 0;
  std::vector<Node> pending;
  for (const Node& root : roots) {
    pending.assign(1, root);
    while (!pending.empty()) {
      const Node node = pending.back();
      pending.pop_back();
      count += access.isDecision(node) ? 1 : 0;
      const std::vector<Node> below = access.children(node);
      pending.insert(pending.end(), below.rbegin(), below.rend());
    }
  }
  return count;
}

namespace detail {

// Compiles `node` into the next free record and answers that record's index.
template <class Node>
size_t compileInto(const Node& node, CompiledDecisionArray<Node>* records, size_t* counter,
                   uint8_t* unknownTextFlag, const DecisionTreeAccess<Node>& access) {
  const size_t index = (*counter)++;
  BasicCompiledDecision<Node>& record = (*records)[index];
  record.decisionNode = node;
  access.compile(node, &record, unknownTextFlag);
  return index;
}

}  // namespace detail

/// The recursive part of the record order: the decision children of `node`, then what lies below
/// each of them. `counter` is the index of the next free record; `nodeRecord` is the index of
/// `node`'s own record, which is given the number of its decision children.
template <class Node>
void compileChildDecisions(CompiledDecisionArray<Node>* records, const Node& node, size_t nodeRecord,
                           size_t* counter, uint8_t* unknownTextFlag, const DecisionTreeAccess<Node>& access) {
  std::vector<std::pair<Node, size_t>> compiled;
  for (const Node& child : access.children(node)) {
    if (!access.isDecision(child)) continue;
    compiled.emplace_back(child, detail::compileInto(child, records, counter, unknownTextFlag, access));
  }
  (*records)[nodeRecord].decisionChildren = static_cast<uint32_t>(compiled.size());
  for (const auto& [child, record] : compiled) {
    compileChildDecisions(records, child, record, counter, unknownTextFlag, access);
  }
}

/// Compiles the decision trees of one agent type into `records`, which must hold
/// countDecisionNodes(roots) freshly made records. A root that is not a decision node is passed
/// over (the solver only hands over decision roots).
template <class Node>
void compileDecisionTree(CompiledDecisionArray<Node>* records, const std::vector<Node>& roots,
                         uint8_t* unknownTextFlag, const DecisionTreeAccess<Node>& access) {
  size_t counter = 0;
  for (const Node& root : roots) {
    if (!access.isDecision(root)) continue;
    const size_t record = detail::compileInto(root, records, &counter, unknownTextFlag, access);
    compileChildDecisions(records, root, record, &counter, unknownTextFlag, access);
  }
}

/// Compiles the decisions of every agent type: `rootsPerType[t]` are type t's decision roots (its
/// default decision left out). Replaces `table` with one entry per type and `textInputTypeFlags`
/// with one flag per type: 1 when an input keyword of the type's decisions falls to no family.
template <class Node>
void compileBrainDecisions(const std::vector<std::vector<Node>>& rootsPerType,
                           CompiledDecisionTable<Node>* table, std::vector<int32_t>* textInputTypeFlags,
                           const DecisionTreeAccess<Node>& access) {
  table->clear();
  textInputTypeFlags->clear();
  for (const std::vector<Node>& roots : rootsPerType) {
    textInputTypeFlags->push_back(0);
    uint8_t unknownText = 0;
    const size_t n = countDecisionNodes(roots, access);
    if (n == 0) {
      table->push_back(nullptr);
      continue;
    }
    table->push_back(std::make_unique<CompiledDecisionArray<Node>>(n));
    compileDecisionTree(table->back().get(), roots, &unknownText, access);
    if (unknownText) textInputTypeFlags->back() = 1;
  }
}

/// Releases every array of the table and the table itself; a null table is nothing to free.
template <class Node>
void freeCompiledDecisions(std::unique_ptr<CompiledDecisionTable<Node>>* table) {
  table->reset();
}

}  // namespace throng
