// The scene's own scripts run inside the crowd's step: the start, pre-frame and solved-frame hooks
// of the settings node, "maya.mel:" output words and "maya.mel:" decision inputs. A script may delete
// the brain, delete agents or open a new scene while the step is under way. Played in the host
// program (with the sanitizers of this build), every such scene must play to its end with nothing
// freed used: the step skips the agents that are gone, and ends when its brain is.

#include "SmallCrowdRuns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// One "tx 1" moves an agent this far along its x axis a frame (a value per second, 24 frames).
const double kScriptStep = 0.04167;

struct ScriptCase {
  const char* name;
  const char* setUp;   ///< MEL after the crowd of six is built
  const char* output;  ///< a second output of the always-firing decision ("" for none)
  int agentsLeft;      ///< agents at the last frame
  /// The frame from which nothing moves any more (1: nothing ever moves); 0: every agent left
  /// moves one step every frame.
  int stillFrom;
};

const ScriptCase kCases[] = {
    {"StartHookDeletesTheBrain", "smallCrowdHook 4 \"delete crowdBrain\"", "", 6, 1},
    {"PreFrameHookDeletesTheBrain", "smallCrowdHook 5 \"delete crowdBrain\"", "", 6, 1},
    {"PreFrameHookOpensANewScene", "smallCrowdHook 5 \"file -f -new\"", "", 0, 1},
    {"PreFrameHookDeletesAgents",
     "smallCrowdHook 5 \"if (`objExists HrdAgent2`) delete HrdAgent2 HrdAgent5\"", "", 4, 0},
    {"SolvedFrameHookDeletesTheBrain", "smallCrowdHook 6 \"delete crowdBrain\"", "", 6, 2},
    {"SolvedFrameHookOpensANewScene", "smallCrowdHook 6 \"file -f -new\"", "", 0, 1},
    {"SolvedFrameHookDeletesAgents",
     "smallCrowdHook 6 \"if (`objExists HrdAgent2`) delete HrdAgent2 HrdAgent5\"", "", 4, 0},
    {"OutputDeletesTheBrain", "", "maya.mel:delete crowdBrain", 6, 2},
    {"OutputOpensANewScene", "", "maya.mel:file -f -new", 0, 1},
    // The first agent deletes itself and a marked agent further on, with the avoidance pass on.
    {"OutputDeletesItsAgentAndOthers",
     "setAttr HrdAgent3Shape.fMark 1; setAttr throngGlobal.boolMaster[7] 1",
     "maya.mel:if (`objExists HrdAgent3`) delete HrdAgent3 HrdAgent1", 4, 0},
    {"InputDeletesTheBrain", "smallCrowdInput \"maya.mel:delete crowdBrain; 1\"", "", 6, 1},
    {"InputOpensANewScene", "smallCrowdInput \"maya.mel:file -f -new; 1\"", "", 0, 1},
};

class SceneScripts : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(SceneScripts, PlayToTheEndTouchingOnlyWhatStillExists) {
  const ScriptCase& c = GetParam();
  std::string outputs = "{\"tx 1\"";
  if (*c.output != '\0') outputs += std::string(", \"") + c.output + " 1\"";
  outputs += "}";
  const smallcrowd::Run run =
      smallcrowd::play(std::string("smallCrowd 6 ") + outputs + "; " + c.setUp + "; smallCrowdPlay 1 5");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << run.output;
  ASSERT_TRUE(run.played) << run.output;
  ASSERT_EQ(run.at(1).size(), 6u) << run.output;

  const smallcrowd::Agents& last = run.at(5);
  EXPECT_EQ(last.size(), static_cast<size_t>(c.agentsLeft)) << run.output;
  for (const auto& [name, agent] : last) {
    SCOPED_TRACE(name);
    if (c.stillFrom > 0) {
      const smallcrowd::Agent& then = run.at(c.stillFrom).at(name);
      EXPECT_EQ(agent.x, then.x);
      EXPECT_EQ(agent.z, then.z);
    } else {
      EXPECT_NEAR(agent.x - run.at(1).at(name).x, 4 * kScriptStep, 1e-3) << "moved on every frame";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scripts, SceneScripts, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ScriptCase>& info) { return info.param.name; });

}  // namespace
