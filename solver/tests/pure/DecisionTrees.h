#pragma once
// Decision trees of named nodes for the evaluation and pass tests, compiled into records as the
// solver compiles the scene's decision nodes (record order and child counts included).

#include "perception/BrainDecisions.h"
#include "perception/DecisionCompiler.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace throng {
namespace testing_trees {

struct TreeNode {
  std::string name;
  std::string parent;  // empty for a top-level decision
  DecisionNodeSettings settings;
};

inline DecisionInput input(const char* keyword, float m, float M, float fi, float fo, int16_t priority = 0,
                    int16_t logic = 0) {
  DecisionInput in;
  in.keyword = keyword;
  in.minimum = m;
  in.maximum = M;
  in.fuzzyIn = fi;
  in.fuzzyOut = fo;
  in.priority = priority;
  in.logic = logic;
  return in;
}
// Membership equal to the value on [0, 1]: breakpoints 0, 1, open above.
inline DecisionInput unitInput(const char* keyword, int16_t priority = 0, int16_t logic = 0) {
  DecisionInput in = input(keyword, 0.5f, 0, 0.5f, 0, priority, logic);
  in.openAbove = true;
  return in;
}
inline DecisionInput negated(DecisionInput in) {
  in.negated = true;
  return in;
}
inline DecisionInput averaged(DecisionInput in) {
  in.type = 1;
  return in;
}
inline DecisionOutput output(const char* word, float value = 1, int16_t filter = 0) {
  DecisionOutput out;
  out.word = word;
  out.value = value;
  out.filter = filter;
  return out;
}
inline TreeNode node(const char* name, const char* parent, std::vector<DecisionInput> inputs,
              std::vector<DecisionOutput> outputs, bool enabled = true) {
  TreeNode n{name, parent, {}};
  n.settings.enabled = enabled;
  n.settings.inputs = std::move(inputs);
  n.settings.outputs = std::move(outputs);
  return n;
}

using Records = CompiledDecisionArray<std::string>;

inline Records compileTree(const std::vector<TreeNode>& nodes) {
  std::map<std::string, const TreeNode*> byName;
  std::map<std::string, std::vector<std::string>> children;
  std::vector<std::string> roots;
  for (const TreeNode& n : nodes) {
    byName[n.name] = &n;
    (n.parent.empty() ? roots : children[n.parent]).push_back(n.name);
  }
  DecisionTreeAccess<std::string> access;
  access.isDecision = [](const std::string&) { return true; };
  access.children = [&children](const std::string& n) { return children[n]; };
  access.compile = [&byName](const std::string& n, CompiledDecisionData* record, uint8_t* flag) {
    compileDecisionSettings(byName.at(n)->settings, record, flag);
  };
  CompiledDecisionTable<std::string> table;
  std::vector<int32_t> flags;
  compileBrainDecisions({roots}, &table, &flags, access);
  return table[0] ? *table[0] : Records();
}

}  // namespace testing_trees
}  // namespace throng
