// throng-ri expands the procedurals of a RIB file the way a renderer does, with a run-program
// helper and a dynamic-load library that the test suite builds.
#include "RiTestSupport.h"

#include <ProgramRuns.h>

using namespace ritest;

namespace {

const std::string kPlugins = THRONG_TEST_PLUGIN_DIR;

throngtest::ProgramRun runHarness(const std::string& arguments) {
  return throngtest::runSeparatingStreams(throngtest::buildProgram("throng-ri") + " " + arguments,
                                          tempPath("stdout"), tempPath("stderr"));
}

std::string runProgram(const std::string& request) {
  return "Procedural \"RunProgram\" [ \"" + kPlugins + "/riTestRunProgram\" \"" + request + "\" ] [ -1 1 -1 1 0 0 ]\n";
}

std::string dynamicLoad(const std::string& library, const std::string& request) {
  return "Procedural \"DynamicLoad\" [ \"" + kPlugins + "/" + library + "\" \"" + request + "\" ] [ 0 1 0 1 0 1 ]\n";
}

std::vector<rihost::RibRequest> named(const std::vector<rihost::RibRequest>& all, const std::string& name) {
  std::vector<rihost::RibRequest> out;
  for (const rihost::RibRequest& r : all)
    if (r.name == name) out.push_back(r);
  return out;
}

float served(const rihost::RibRequest& attribute, const char* what) { return attribute.param(what)->value.floats.at(0); }

TEST(RiHarness, ExpandsRunProgramAndDynamicLoadProcedurals) {
  const std::string scene = tempPath("scene.rib"), dump = tempPath("dump.rib");
  writeFile(scene, "FrameBegin 1\nWorldBegin\n" + runProgram("square 1") + runProgram("square 2") +
                       dynamicLoad("riTestDynamicLoad", "cube 1") + dynamicLoad("riTestDynamicLoad.dll", "nest 3") +
                       runProgram("square 5") + "WorldEnd\nFrameEnd\n");
  throngtest::ProgramRun run = runHarness(scene + " --threads 4 --dump " + dump);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "throng-ri: requests 9, procedurals expanded: run-program 3, dynamic-load 3, archive 0; problems 0\n");

  std::vector<rihost::RibRequest> requests = parseRib(readFile(dump));
  EXPECT_TRUE(named(requests, "Procedural").empty());
  std::vector<rihost::RibRequest> meshes = named(requests, "PointsPolygons");
  ASSERT_EQ(meshes.size(), 5u);
  const std::vector<std::vector<float>> squares = {{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0},
                                                   {0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0},
                                                   {0, 0, 0, 5, 0, 0, 5, 5, 0, 0, 5, 0}};
  EXPECT_EQ(meshes[0].param("P")->value.floats, squares[0]);
  EXPECT_EQ(meshes[1].param("P")->value.floats, squares[1]);
  EXPECT_EQ(meshes[4].param("P")->value.floats, squares[2]);
  // The cubes: the library's own, and one through a procedural the library gave.
  for (std::size_t i : {2u, 3u}) {
    const float size = i == 2 ? 1.0f : 3.0f;
    const std::vector<float>& p = meshes[i].param("P")->value.floats;
    ASSERT_EQ(p.size(), 24u);
    EXPECT_EQ(p[21], size);
    EXPECT_EQ(meshes[i].args[0].ints, (std::vector<int>{4, 4, 4, 4, 4, 4}));
  }
  // The helper was started once and kept running: one process served the three requests in turn,
  // each asked for with the harness's level of detail.
  std::vector<rihost::RibRequest> attributes = named(requests, "Attribute");
  std::vector<const rihost::RibRequest*> helper;
  for (const rihost::RibRequest& a : attributes)
    if (a.param("served")) helper.push_back(&a);
  ASSERT_EQ(helper.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(served(*helper[i], "served"), static_cast<float>(i + 1));
    EXPECT_EQ(served(*helper[i], "process"), served(*helper[0], "process"));
    EXPECT_EQ(served(*helper[i], "detail"), 1.0e6f);
  }
}

TEST(RiHarness, SubdividesOnSeveralThreadsAndKeepsTheStreamOrder) {
  const std::string scene = tempPath("scene.rib"), dump = tempPath("dump.rib");
  std::string text = "WorldBegin\n";
  for (int i = 1; i <= 48; ++i) text += dynamicLoad("riTestDynamicLoad", "cube " + std::to_string(i) + " 5");
  writeFile(scene, text + "WorldEnd\n");
  throngtest::ProgramRun run = runHarness(scene + " --threads 8 --dump " + dump);
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<rihost::RibRequest> meshes = named(parseRib(readFile(dump)), "PointsPolygons");
  ASSERT_EQ(meshes.size(), 48u);
  for (int i = 0; i < 48; ++i) EXPECT_EQ(meshes[i].param("P")->value.floats[21], static_cast<float>(i + 1));
}

TEST(RiHarness, FailuresAreReportedAndTheRestIsExpanded) {
  const std::string scene = tempPath("scene.rib"), dump = tempPath("dump.rib");
  writeFile(scene, runProgram("fail") + runProgram("square 5") + dynamicLoad("noSuchLibrary", "cube 1") +
                       "Procedural \"RunProgram\" [ \"" + kPlugins + "/noSuchProgram\" \"x\" ] [ 0 1 0 1 0 1 ]\n" +
                       "Sides \"two\"\n");
  throngtest::ProgramRun run = runHarness(scene + " --dump " + dump);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(scene + ":1:1: Procedural \"RunProgram\" \"" + kPlugins +
                         "/riTestRunProgram\" \"fail\": the program ended without answering (exit status 3)"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("cannot load " + kPlugins + "/noSuchLibrary.so"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("cannot start " + kPlugins + "/noSuchProgram"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(scene + ":5:7: expected an integer, found a string"), std::string::npos) << run.err;
  // The helper that failed was started again for the next request.
  std::vector<rihost::RibRequest> requests = parseRib(readFile(dump));
  std::vector<rihost::RibRequest> attributes = named(requests, "Attribute");
  ASSERT_EQ(attributes.size(), 1u);
  EXPECT_EQ(served(attributes[0], "served"), 1.0f);
  // What could not be expanded stays in the stream as it was.
  EXPECT_EQ(named(requests, "Procedural").size(), 3u);
}

TEST(RiHarness, PassesOutsideFilesThroughAndTheDumpReadsBackTheSame) {
  for (const char* fixture : {"exporter_style.rib", "scripted_style.rib"}) {
    SCOPED_TRACE(fixture);
    const std::string scene = sourcePath(std::string("fixtures/") + fixture), dump = tempPath("dump.rib");
    throngtest::ProgramRun run = runHarness(scene + " --dump " + dump);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(parseRib(readFile(dump), "dump.rib"), parseRib(readFile(scene)));
  }
}

TEST(RiHarness, AnUnbalancedMotionBlockIsAnErrorNamingItsLine) {
  const std::string scene = tempPath("scene.rib"), dump = tempPath("dump.rib");
  writeFile(scene, "WorldBegin\nAttributeBegin\n  MotionBegin [ 0 1 ]\n  Translate 0 0 1\nAttributeEnd\nWorldEnd\n");
  throngtest::ProgramRun run = runHarness(scene + " --dump " + dump);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "throng-ri: " + scene + ":3:3: MotionBegin without its MotionEnd\n");
  // The requests are kept as read.
  rihost::RiRecorder kept;
  rihost::RibReader reader(kept);
  reader.parse(readFile(dump), "dump.rib");
  EXPECT_EQ(kept.names(), (std::vector<std::string>{"WorldBegin", "AttributeBegin", "MotionBegin", "Translate",
                                                    "AttributeEnd", "WorldEnd"}));
}

TEST(RiHarness, RefusesBadArguments) {
  EXPECT_EQ(runHarness("").status, 2);
  EXPECT_EQ(runHarness("a.rib --threads 0").status, 2);
  EXPECT_EQ(runHarness("a.rib --render").status, 2);
  throngtest::ProgramRun missing = runHarness(tempPath("missing.rib"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot be read"), std::string::npos);
}

}  // namespace
