// The brain viewer over the trace that the brain feedback of a played crowd wrote: the rows it
// reads, the columns, the readings as shown, the value bars in the picture, a trace edited by
// hand, the dynamics notice and the warnings.

#include "editor/BrainView.h"

#include "EditorFixture.h"

#include "core/NodeTypeIds.h"
#include "core/SceneLookups.h"

#include <maya/MFnDependencyNode.h>

#include <algorithm>

namespace editortest {
namespace {

using throng::BrainTraceLists;
using throng::DecisionRow;

// The small test crowd of three walkers, the second marked, with a brain of one decision "sense"
// sensing vision, sound speed and the master's distance (every value accepted), a child "deep"
// under it, and 160 root decisions "filler_<i>" without inputs; played two frames.
class BrainViewTest : public EditorTest {
 protected:
  // Order matters: the brain is built and the second agent marked before the two frames are
  // played, because the trace that the tests read is written during play. The 162 decisions made
  // here exceed the 150 rows that are shown.
  void SetUp() override {
    EditorTest::SetUp();
    mel(throngtest::readFile(std::string(THRONG_SOURCE_DIR) + "/examples/tests/scenes/small_crowd.mel"));
    // A decision that always fires: one input that takes any hit points, one output "ty" 0.
    mel("global proc fireAlways(string $d) {\n"
        "  setAttr ($d + \".active[0]\") 1;\n"
        "  setAttr -type \"string\" ($d + \".input[0]\") \"hp\";\n"
        "  setAttr ($d + \".inputInfinityMin[0]\") 1;\n"
        "  setAttr ($d + \".inputInfinityMax[0]\") 1;\n"
        "  setAttr ($d + \".outputActive[0]\") 1;\n"
        "  setAttr -type \"string\" ($d + \".output[0]\") \"ty\";\n"
        "  setAttr ($d + \".outputValue[0]\") 0;\n"
        "}\n");
    // The fourth input name is 21 letters long, one more than a row keeps, so the tests see it cut
    // to 20 letters and three dots.
    mel("smallCrowd 3 {\"tx 1\"};\n"
        "setAttr walker_always.enable 0;\n"
        "createNode HrdDecision -n sense_decision_1 -p Brain_walker;\n"
        "string $in[] = {\"vision.x\", \"sound.spx\", \"master.d\", \"a_name_of_21_letters_\"};\n"
        "int $i;\n"
        "for ($i = 0; $i < 4; $i++) {\n"
        "  setAttr (\"sense_decision_1.active[\" + $i + \"]\") 1;\n"
        "  setAttr -type \"string\" (\"sense_decision_1.input[\" + $i + \"]\") $in[$i];\n"
        "  setAttr (\"sense_decision_1.inputInfinityMin[\" + $i + \"]\") 1;\n"
        "  setAttr (\"sense_decision_1.inputInfinityMax[\" + $i + \"]\") 1;\n"
        "}\n"
        "setAttr sense_decision_1.outputActive[0] 1;\n"
        "setAttr -type \"string\" sense_decision_1.output[0] \"ty\";\n"
        "setAttr sense_decision_1.outputValue[0] 0;\n"
        "createNode HrdDecision -n deep_decision_1 -p sense_decision_1;\n"
        "fireAlways deep_decision_1;\n"
        "for ($i = 0; $i < 160; $i++) {\n"
        "  createNode HrdDecision -n (\"filler_decision_\" + $i) -p Brain_walker;\n"
        "  fireAlways (\"filler_decision_\" + $i);\n"
        "}\n"
        "setAttr throngGlobal.selectionCallback 0;\n"
        "string $agents[] = `ls -type HrdAgent`;\n"
        "setAttr ($agents[1] + \".fMark\") 1;\n"
        "currentTime 1; currentTime 2;\n");
    info_ = throng::findAgentInfoNode();
    // A fatal failure in SetUp keeps the test body from running, so the tests use info_ without
    // checking it again.
    ASSERT_FALSE(info_.isNull()) << "the played crowd traced its marked agent";
    infoName_ = MFnDependencyNode(info_).name().asChar();
  }
  // Reads the node anew on each call, so edits made through mel show up, while lists kept in a
  // local variable stay as they were.
  BrainTraceLists lists() const { return throng::readBrainTraceLists(info_); }
  std::vector<DecisionRow> rows() const {
    const BrainTraceLists l = lists();
    return throng::buildDecisionRows(l, throng::brainDecisionCount(l.depths));
  }
  MObject info_;
  std::string infoName_;
};

TEST_F(BrainViewTest, TheRowsOfAPlayedTraceAtMostAHundredAndFifty) {
  const BrainTraceLists l = lists();
  ASSERT_GT(l.depths.size(), 150u) << "the trace holds more decisions than are shown";
  const std::vector<DecisionRow> r = rows();
  ASSERT_EQ(r.size(), 150u);
  const auto sense = std::find_if(r.begin(), r.end(), [](const DecisionRow& d) { return d.name == "sense"; });
  ASSERT_NE(sense, r.end());
  ASSERT_EQ(sense->inputNames,
            (std::vector<std::string>{"vision.x", "sound.spx", "master.d", "a_name_of_21_letters..."}));
  ASSERT_EQ(sense->outputNames, std::vector<std::string>{"ty"});
  // Readings as the trace holds them, then as shown.
  const size_t first =
      size_t(std::find(l.inputNames.begin(), l.inputNames.end(), "vision.x") - l.inputNames.begin());
  // The inputs of the decisions lie one after another in flat lists, so the four of "sense" occupy
  // first to first + 3.
  ASSERT_LT(first + 3, l.inputReadings.size());
  // The row holds display values: a stored 0.5 of vision.x becomes about 28.65, sound.spx is
  // multiplied by 24 and master.d is passed through.
  EXPECT_FLOAT_EQ(sense->inputReadings[0], l.inputReadings[first] * 57.2958f);
  EXPECT_FLOAT_EQ(sense->inputReadings[1], l.inputReadings[first + 1] * 24.0f);
  EXPECT_FLOAT_EQ(sense->inputReadings[2], l.inputReadings[first + 2]);
  // Rows follow the tree depth first, so the only child of "sense" must be the very next row.
  const auto deep = sense + 1;
  EXPECT_EQ(deep->name, "deep");
  EXPECT_EQ(deep->depth, 1);

  // Columns open only at root rows from line 30 on.
  const std::vector<throng::RowPlacement> places = throng::layoutDecisionRows(r);
  // Counts the changes of column from row to row, not the columns themselves.
  int columns = 0;
  for (size_t i = 1; i < r.size(); ++i) {
    if (places[i].column == places[i - 1].column) continue;
    ++columns;
    EXPECT_EQ(r[i].depth, 0) << r[i].name;
    EXPECT_GE(places[i - 1].line + int(r[i - 1].inputNames.size() + r[i - 1].outputNames.size()) + 3, 30);
  }
  EXPECT_GT(columns, 5);
}

TEST_F(BrainViewTest, ValueBarsOfAHandEditedTraceAndListsCutShort) {
  const BrainTraceLists l = lists();
  const int visionAt =
      int(std::find(l.inputNames.begin(), l.inputNames.end(), "vision.x") - l.inputNames.begin());
  // The first two inputs of "sense" now read -0.5 and 3, and its counts run far past the lists.
  const size_t senseAt =
      size_t(std::find(l.decisionNames.begin(), l.decisionNames.end(), "sense") - l.decisionNames.begin());
  mel("setAttr " + infoName_ + ".inVsOfNds[" + std::to_string(visionAt) +
      "] -0.5;\n"
      "setAttr " +
      infoName_ + ".inVsOfNds[" + std::to_string(visionAt + 1) +
      "] 3;\n"
      "setAttr " +
      infoName_ + ".nbInEach[" + std::to_string(senseAt) +
      "] 30000;\n"
      "setAttr " +
      infoName_ + ".nbOutEach[" + std::to_string(senseAt) + "] 30000;\n");

  // l still holds the lists from before the edit. Their lengths remain valid for the checks
  // because the edit only overwrites elements that exist.
  const std::vector<DecisionRow> r = rows();
  const auto sense = std::find_if(r.begin(), r.end(), [](const DecisionRow& d) { return d.name == "sense"; });
  ASSERT_NE(sense, r.end());
  // With 30000 asked for, the row takes everything from its own start to the end of the list: 40
  // names and a visionAt of 10 would give 30.
  EXPECT_EQ(sense->inputNames.size(), l.inputNames.size() - size_t(visionAt))
      << "the inputs up to the end of the lists, and no more";
  size_t outputsBefore = 0;
  // The first output of "sense" lies after those of the earlier decisions; a negative count adds
  // nothing.
  for (size_t i = 0; i < senseAt; ++i) outputsBefore += size_t(std::max(0, l.outputCounts[i]));
  EXPECT_EQ(sense->outputNames.size(), l.outputNames.size() - outputsBefore);

  // Draw once to make the camera, then look through it at the two bars.
  drawWith("HrdBrainView");
  const std::vector<throng::RowPlacement> places = throng::layoutDecisionRows(r);
  const throng::RowPlacement& at = places[size_t(sense - r.begin())];
  const float fieldLeft = at.left + 1830.0f - 30.0f;  // drawing units
  const float barMiddle = throng::brainLineY(throng::inputLine(at, 0)) + 50.0f;
  // A drawing unit is a tenth of a world unit and drawing y runs along world -z, so the camera
  // looks down on the page from above. It is centred on the middle of a field taken as 400 drawing
  // units wide.
  const double cx = 0.1 * (fieldLeft + 200.0f), cz = -0.1 * (barMiddle - 75.0f);
  // The camera to look through is made by the draw above. The horizontal fit makes 60 world units
  // span 640 pixels, about 10.7 pixels each.
  mel(std::string("lookThru ") + throng::kBrainViewCameraName + "; setAttr " + throng::kBrainViewCameraName +
      ".filmFit 1; setAttr " + throng::kBrainViewCameraName + ".orthographicWidth 60;");
  MDagPath camera;
  MDagPath::getAPathTo(named(throng::kBrainViewCameraName), camera);
  // The path leads to the camera's shape, but translate belongs to its transform, one level up.
  camera.pop();
  mel("setAttr " + std::string(camera.partialPathName().asChar()) + ".translate " + std::to_string(cx) +
      " 10 " + std::to_string(cz) + ";");
  const mhost::Picture p = drawWith("HrdBrainView");
  ASSERT_FALSE(p.empty());
  const double scale = 640.0 / 60.0;
  // For the first bar, fieldLeft + 100 lies 10 world units left of the centre and 7.5 above it,
  // which comes to about pixel (213, 320), counted from the bottom left.
  auto pixel = [&](float dx, float dy) {  // drawing units
    const double wx = 0.1 * dx, wz = -0.1 * dy;
    return pixelAt(p, int(320.0 + (wx - cx) * scale), int(240.0 - (wz - cz) * scale));
  };
  const Rgb blue = bytes(0, 0, 1), red = bytes(1, 0, 0), grey = bytes(0.4f, 0.4f, 0.4f);
  const float first = barMiddle, second = throng::brainLineY(throng::inputLine(at, 1)) + 50.0f;
  EXPECT_TRUE(near(pixel(fieldLeft + 100.0f, first), blue)) << "-0.5: blue over the left half";
  EXPECT_TRUE(near(pixel(fieldLeft + 300.0f, first), grey)) << "-0.5: the right half empty";
  EXPECT_TRUE(near(pixel(fieldLeft + 100.0f, second), red)) << "3: red";
  EXPECT_TRUE(near(pixel(fieldLeft + 380.0f, second), red)) << "3: full";
}

// The lists differ in length on purpose: three depths for two names, and three inputs with names
// and values but only two readings. The first decision takes "a" and "b", which uses up the
// complete inputs, so the second gets none although it asks for four.
TEST_F(BrainViewTest, AHandMadeTraceOfUnequalListsDrawsWhatIsThere) {
  mel("delete " + infoName_ +
      ";\n"
      "createNode HrdAgentInfo -n handMade;\n"
      "setAttr -type \"string\" handMade.desNdNames[0] \"first\";\n"
      "setAttr -type \"string\" handMade.desNdNames[1] \"second\";\n"
      "setAttr handMade.desDepths[0] 0; setAttr handMade.desDepths[1] 1; setAttr handMade.desDepths[2] 0;\n"
      "setAttr handMade.nbInEach[0] 2; setAttr handMade.nbInEach[1] 4;\n"
      "setAttr -type \"string\" handMade.inNsOfNds[0] \"a\";\n"
      "setAttr -type \"string\" handMade.inNsOfNds[1] \"b\";\n"
      "setAttr -type \"string\" handMade.inNsOfNds[2] \"c\";\n"
      "setAttr handMade.inVsOfNds[0] 0.5; setAttr handMade.inVsOfNds[1] 0.5; setAttr handMade.inVsOfNds[2] "
      "0.5;\n"
      "setAttr handMade.inRsOfNds[0] 1; setAttr handMade.inRsOfNds[1] 1;\n"
      "setAttr handMade.nbResult 3;\n"
      "setAttr -type \"string\" handMade.resultNames[0] \"tx\";\n");
  // Looked up again because info_ refers to the deleted node; lists() and rows() read through
  // info_, so they cannot serve here.
  const MObject node = throng::findAgentInfoNode();
  const BrainTraceLists l = throng::readBrainTraceLists(node);
  const std::vector<DecisionRow> r = throng::buildDecisionRows(l, throng::brainDecisionCount(l.depths));
  ASSERT_EQ(r.size(), 2u) << "the third depth has no name";
  EXPECT_EQ(r[0].inputNames, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(r[1].inputNames.empty()) << "the third input has no reading";
  EXPECT_TRUE(throng::buildDecisionResults(l, l.resultCount).names.empty()) << "the result has no value";
  mhost::clearLog();
  const mhost::Picture p = drawWith("HrdBrainView");
  EXPECT_FALSE(p.empty());
  EXPECT_TRUE(mhost::loggedTexts(mhost::MessageKind::Warning).empty());
}

TEST_F(BrainViewTest, DynamicsShowTheNoticeAloneAndWarningsWithoutAnInfoNode) {
  mel("setAttr " + infoName_ + ".dynAct 1;");
  // This first draw makes the camera that the next command names.
  drawWith("HrdBrainView");
  mel(std::string("lookThru ") + throng::kBrainViewCameraName + "; setAttr " + throng::kBrainViewCameraName +
      ".filmFit 1; setAttr " + throng::kBrainViewCameraName + ".orthographicWidth 500;");
  const mhost::Picture notice = drawWith("HrdBrainView");
  // 500 units across: the header line (drawing y 200, world z -20) and the notice above it.
  const OrthoPixels at{500.0};
  EXPECT_FALSE(near(pixelAt(notice, at.x(-100), at.y(20)), {255, 255, 255})) << "no header line";
  // The box starts at 23, just above the header line at 20, so the count takes in the notice's
  // colour without touching that line.
  EXPECT_GT(countColour(notice, at.x(3), at.y(23), at.x(200), at.y(60), bytes(1, 1, 0.2f), 3), 20)
      << "the notice";
  EXPECT_TRUE(mhost::loggedTexts(mhost::MessageKind::Warning).empty());

  mel("setAttr " + infoName_ + ".dynAct 0;");
  const mhost::Picture rows = drawWith("HrdBrainView");
  // The same pixel as before, now white, which shows that the earlier check looked in the right
  // place and the line was really absent.
  EXPECT_TRUE(near(pixelAt(rows, at.x(-100), at.y(20)), {255, 255, 255})) << "the header line";

  mel("delete " + infoName_ + ";");
  mhost::clearLog();
  drawWith("HrdBrainView");
  // The whole list is compared, so this one draw must give both warnings, in this order and with
  // no others.
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Warning),
            Lines({"Select an agent for updating", "Select agent for updating brain view."}));
}

}  // namespace
}  // namespace editortest
