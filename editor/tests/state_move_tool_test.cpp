// The state move tool through the host program: a session of scripted presses and drags on the
// graph scene (scenes/state_moves.mel), its printed lines compared in order.

#include "editor/StateMoveTool.h"

#include "EditorFixture.h"

namespace editortest {
namespace {

// The session runs in a separate host process, so the tool is judged by the text the script prints
// and by the warnings that appear with it.
TEST(StateMoveToolProgram, PicksDragsConnectsAndBreaksInTheMapsView) {
  const std::string first = throngtest::freshTempPath("tool_", "first.png");
  std::string out;
  // The global string is set ahead of the script that follows it on the command line, which can
  // then find the path for its picture.
  ASSERT_EQ(runHost("-o " + graphScene() + " -c 'global string $firstFrame = \"" + first + "\";' -s " +
                        THRONG_SOURCE_DIR + "/editor/tests/scenes/state_moves.mel",
                    &out),
            0)
      << out;
  std::remove(first.c_str());
  // Parts of the output, not all of it: other text may stand between them.
  const char* lines[] = {
      "miss\n",
      "pos walk_actionShell_1 0 8\n",
      "pos walk_actionShell_1 0 8\n",
      "drag idle\n",
      "pos idle_state_1 -7 11\n",
      "pos wave_actionShell_1 -7 -7\n",
      "pos walk_actionShell_1 2.5 9.5\n",
      "selected idle_state_1\n",
      "deleted\n",
      "pos run_state_1 17 11\n",
      "pos sit_actionShell_1 14.5 -8.5\n",
      "connect\n",
      "connect state -> action.\n",
      "connected.",
      "from fly_actionShell_1.output: rest_state_1.entryAction[1]\n",
      "into rest_state_1.entryAction: sit_actionShell_1.output fly_actionShell_1.output\n",
      "break\n",
      "break it.\n",
      "from sit_actionShell_1.output:\n",
      "self\n",
      "Cannot connect to self",
      "replace\n",
      "connect state -> action.\n",
      "connect.\n",
      "into sit_actionShell_1.input: rest_state_1.exitAction\n",
      "other view\n",
      "Please switch to \"Cam_Transition_Map\" viewport. Or press \"q\" to quit tool.",
  };
  size_t at = 0;
  for (const char* line : lines) {
    const size_t found = out.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing, in order: " << line << "\n" << out;
    // Searching on from one character after the match keeps the order and makes repeated entries
    // count separately. The two equal "pos walk_actionShell_1 0 8" lines need two places in the
    // output.
    at = found + 1;
  }
  // The first and last occurrence coincide when there is just one; that there is one at all
  // follows from the last entry of the list.
  EXPECT_EQ(out.find("Please switch"), out.rfind("Please switch"))
      << "only the view through another camera warns";
}

TEST(StateMoveTool, TitleAndHelp) {
  throng::HrdStateContext tool;
  EXPECT_EQ(std::string(tool.titleString().asChar()), "State Move Tool");
  MEvent event;
  // The help text is read after the tool is set up, the title before.
  tool.toolOnSetup(event);
  EXPECT_EQ(std::string(tool.helpString().asChar()), "Click with left button and drag. Press \"q\" for exit");
}

}  // namespace
}  // namespace editortest
