#include "perception/BrainDecisions.h"

#include "perception/DecisionCompiler.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace throng {
namespace {

// A scene of named nodes: children in order, which ones are decisions, and the first input
// keyword of each decision.
struct Scene {
  std::map<std::string, std::vector<std::string>> children;
  std::set<std::string> decisions;
  std::map<std::string, std::string> keyword;

  DecisionTreeAccess<std::string> access() const {
    DecisionTreeAccess<std::string> a;
    a.isDecision = [this](const std::string& n) { return decisions.count(n) > 0; };
    a.children = [this](const std::string& n) {
      auto it = children.find(n);
      return it == children.end() ? std::vector<std::string>() : it->second;
    };
    a.compile = [this](const std::string& n, CompiledDecisionData* record, uint8_t* flag) {
      DecisionNodeSettings settings;
      DecisionInput in;
      auto it = keyword.find(n);
      in.keyword = it == keyword.end() ? "sound.d" : it->second;
      settings.inputs.push_back(in);
      compileDecisionSettings(settings, record, flag);
    };
    return a;
  }
};

std::vector<std::string> nodesOf(const CompiledDecisionArray<std::string>& records) {
  std::vector<std::string> names;
  for (const auto& r : records) names.push_back(r.decisionNode);
  return names;
}

Scene brainScene() {
  Scene s;
  s.children["R"] = {"A", "group", "B"};
  s.children["A"] = {"A1", "A2"};
  s.children["B"] = {"B1"};
  s.children["group"] = {"X"};
  s.children["R2"] = {"C"};
  s.decisions = {"R", "A", "B", "A1", "A2", "B1", "X", "R2", "C"};
  return s;
}

TEST(BrainDecisions, SiblingsComeBeforeWhatLiesBelowThem) {
  const Scene s = brainScene();
  CompiledDecisionTable<std::string> table;
  std::vector<int32_t> flags;
  compileBrainDecisions({{"R", "R2"}}, &table, &flags, s.access());
  ASSERT_EQ(table.size(), 1u);
  ASSERT_TRUE(table[0]);
  const CompiledDecisionArray<std::string>& records = *table[0];
  // X sits below a group: it has a record, at the end, which is never compiled.
  EXPECT_EQ(nodesOf(records), (std::vector<std::string>{"R", "A", "B", "A1", "A2", "B1", "R2", "C", ""}));
  const auto& blank = records.back();
  EXPECT_EQ(blank.enabled, 1);
  EXPECT_EQ(blank.inputCount, 0);
  EXPECT_EQ(records[0].inputCount, 1);
  EXPECT_EQ(flags, std::vector<int32_t>{0});
  // Each record counts its decision children; X, below a group, is no child of R.
  std::vector<uint32_t> children;
  for (const auto& r : records) children.push_back(r.decisionChildren);
  EXPECT_EQ(children, (std::vector<uint32_t>{2, 2, 1, 0, 0, 0, 1, 0, 0}));
}

TEST(BrainDecisions, TypesWithoutDecisionsGetNoArrayAndTextFlagsStayPerType) {
  Scene s = brainScene();
  s.keyword["B1"] = "hunger";
  s.children["plain"] = {"plainChild"};
  CompiledDecisionTable<std::string> table;
  std::vector<int32_t> flags = {7, 7, 7, 7, 7};
  compileBrainDecisions({{}, {"R"}, {"plain"}, {"R2"}}, &table, &flags, s.access());
  ASSERT_EQ(table.size(), 4u);
  EXPECT_FALSE(table[0]);
  ASSERT_TRUE(table[1]);
  EXPECT_EQ(table[1]->size(), 7u);
  EXPECT_FALSE(table[2]);
  ASSERT_TRUE(table[3]);
  EXPECT_EQ(nodesOf(*table[3]), (std::vector<std::string>{"R2", "C"}));
  EXPECT_EQ(flags, (std::vector<int32_t>{0, 1, 0, 0}));
}

TEST(BrainDecisions, CountWalksEveryKindOfNode) {
  const Scene s = brainScene();
  EXPECT_EQ(countDecisionNodes<std::string>({"R"}, s.access()), 7u);
  EXPECT_EQ(countDecisionNodes<std::string>({"group", "R2"}, s.access()), 3u);
  EXPECT_EQ(countDecisionNodes<std::string>({}, s.access()), 0u);
}

TEST(BrainDecisions, MoreDecisionsThanASixteenBitCountCompile) {
  Scene s;
  s.decisions.insert("root");
  for (int i = 0; i < 40000; ++i) {
    const std::string name = "d" + std::to_string(i);
    s.children["root"].push_back(name);
    s.decisions.insert(name);
  }
  CompiledDecisionTable<std::string> table;
  std::vector<int32_t> flags;
  compileBrainDecisions({{"root"}}, &table, &flags, s.access());
  ASSERT_TRUE(table[0]);
  ASSERT_EQ(table[0]->size(), 40001u);
  EXPECT_EQ(table[0]->back().decisionNode, "d39999");
}

TEST(BrainDecisions, FreeingReleasesWhatExists) {
  std::unique_ptr<CompiledDecisionTable<std::string>> table;
  freeCompiledDecisions(&table);
  table = std::make_unique<CompiledDecisionTable<std::string>>();
  table->push_back(nullptr);
  table->push_back(std::make_unique<CompiledDecisionArray<std::string>>(3));
  freeCompiledDecisions(&table);
  EXPECT_FALSE(table);
}

}  // namespace
}  // namespace throng
