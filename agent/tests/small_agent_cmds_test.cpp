// The two quick answers for the interface scripts: the product text, and whether the node the
// settings node names as the next agent type lies in the active agent type's group.

#include "agent/tests/AgentCommandPlugin.h"

#include <string>
#include <vector>

namespace {

using throng::testing::AgentCommandTest;

class SmallAgentCommands : public AgentCommandTest {
 protected:
  // Throng_Contents | Agent_walker | OriginalAgent_walker | hips, the same for a runner, and a
  // transform outside every group.
  void buildScene() {
    run("createNode HrdGlobal -n throngGlobal;");
    const MObject contents = dag("transform", "Throng_Contents");
    for (const char* type : {"walker", "runner"}) {
      const MObject group = dag("HrdAgentGroup", std::string("Agent_") + type, contents);
      const MObject original = dag("transform", std::string("OriginalAgent_") + type, group);
      dag("joint", std::string("hips_") + type, original);
    }
    dag("transform", "outside");
  }
  bool answer(const std::string& next, const std::string& active) {
    run("setAttr -type \"string\" throngGlobal.nextAgentType \"" + next + "\";");
    run("setAttr -type \"string\" throngGlobal.activeAgentName \"" + active + "\";");
    const mhost::ScriptResult result = run("HrdCheckNodeActiveCmd;");
    EXPECT_EQ(result.kind, mhost::ScriptResult::Int);
    return !result.ints.empty() && result.ints[0] != 0;
  }
};

TEST_F(SmallAgentCommands, InfoAnswersTheProductText) {
  const mhost::ScriptResult result = run("HrdThrongInfoCmd;");
  ASSERT_EQ(result.kind, mhost::ScriptResult::String);
  EXPECT_EQ(result.strings, (std::vector<std::string>{"Throng_Brisk_1.0_64_f"}));
}

struct ActiveCase {
  const char* next;
  const char* active;
  bool inside;
};

TEST_F(SmallAgentCommands, TheNextTypeMustBeAFullPathInsideTheActiveGroup) {
  buildScene();
  const ActiveCase cases[] = {
      {"|Throng_Contents|Agent_walker|OriginalAgent_walker|hips_walker", "walker", true},
      {"|Throng_Contents|Agent_walker", "walker", true},  // the group itself
      {"|Throng_Contents|Agent_runner|OriginalAgent_runner", "runner", true},
      {"|Throng_Contents|Agent_runner|OriginalAgent_runner", "walker", false},  // another type's group
      {"|outside", "walker", false},
      {"|Throng_Contents", "walker", false},  // above the group
      {"hips_walker", "walker", false},       // a short name is no full path
      {"", "walker", false},
      {"|Throng_Contents|Agent_walker", "nobody", false},
  };
  for (const ActiveCase& c : cases) EXPECT_EQ(answer(c.next, c.active), c.inside) << c.next << " / " << c.active;
  EXPECT_TRUE(errors().empty());
}

TEST_F(SmallAgentCommands, ANamespacedGroupCountsByItsNamespaceAndTheLaterGroupWins) {
  buildScene();
  // Both after Throng_Contents in the DAG walk: "walker:Crowd" matches the walker type by its
  // namespace and, coming later, hides Agent_walker; "other:Agent_walker" matches nothing.
  const MObject crowd = dag("HrdAgentGroup", "walker:Crowd");
  dag("transform", "walker:cape", crowd);
  const MObject other = dag("HrdAgentGroup", "other:Agent_walker");
  dag("transform", "other:cape", other);

  EXPECT_TRUE(answer("|walker:Crowd|walker:cape", "walker"));
  EXPECT_FALSE(answer("|Throng_Contents|Agent_walker|OriginalAgent_walker|hips_walker", "walker"));
  EXPECT_FALSE(answer("|other:Agent_walker|other:cape", "walker"));
  EXPECT_TRUE(answer("|other:Agent_walker|other:cape", "other"));
}

TEST_F(SmallAgentCommands, WithoutASettingsNodeTheAnswerIsFalse) {
  dag("transform", "outside");
  const mhost::ScriptResult result = run("HrdCheckNodeActiveCmd;");
  EXPECT_EQ(result.kind, mhost::ScriptResult::Int);
  EXPECT_EQ(result.ints, (std::vector<int>{0}));
}

}  // namespace
