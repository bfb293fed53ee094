// throng-ai plays the procedural nodes of a scene file with a procedural that the test suite
// builds, the way the renderer loads it.
#include <gtest/gtest.h>

#include <ProgramRuns.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

const std::string kPlugins = THRONG_TEST_PLUGIN_DIR;

std::string tempPath(const std::string& name) {
  return throngtest::freshTempPath("ai_", name);
}

using throngtest::readFile;

throngtest::ProgramRun runHarness(const std::string& arguments) {
  return throngtest::runSeparatingStreams(throngtest::buildProgram("throng-ai") + " " + arguments,
                                          tempPath("stdout"), tempPath("stderr"));
}

// A procedural block as the export writes it, with the test procedural's parameters.
std::string block(const std::string& library, int id, int count, float size, int motion, int sleepMs) {
  std::ostringstream b;
  b << "\nprocedural\n{\n name quad" << id << "\n\n min 0 0 0\n max 1 1 1\n\n dso \"" << kPlugins << "/" << library
    << "\"\n\n declare G_id constant INT\n declare G_count constant INT\n declare G_size constant FLOAT\n"
    << " declare G_motion constant INT\n declare G_sleep constant INT\n\n G_id " << id << "\n G_count " << count
    << "\n G_size " << size << "\n G_motion " << motion << "\n G_sleep " << sleepMs << "\n\n shader  \n\n}\n";
  return b.str();
}

std::string writeScene(const std::string& text) {
  const std::string path = tempPath("scene.ass");
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The dump's node texts by node name (each node's lines up to the next node).
std::map<std::string, std::string> nodesByName(const std::string& dump, int* polymeshes) {
  std::map<std::string, std::string> out;
  std::istringstream in(dump);
  std::string line, current;
  *polymeshes = 0;
  while (std::getline(in, line)) {
    if (line.rfind("polymesh \"", 0) == 0 || line.rfind("procedural \"", 0) == 0) {
      current = line.substr(line.find('"') + 1);
      current.pop_back();
      if (line[0] == 'p' && line[1] == 'o') ++*polymeshes;
      EXPECT_EQ(out.count(current), 0u) << current << " dumped twice";
    }
    if (!current.empty() && line[0] != '#') out[current] += line + "\n";
  }
  return out;
}

TEST(AiHarness, PlaysAHandWrittenSceneAndDumpsTheMeshes) {
  // Three blocks; ".dll" in the file names the platform's library. A shader block follows.
  const std::string scene = writeScene(block("aiTestProcedural.dll", 0, 1, 2.0f, 0, 0) +
                                       block("aiTestProcedural.dll", 1, 2, 1.0f, 1, 0) +
                                       block("aiTestProcedural", 2, 1, 0.5f, 0, 0) +
                                       "\nstandard\n{\n name skin\n Kd 0.7\n}\n");
  const std::string dump = tempPath("dump.txt");
  throngtest::ProgramRun run = runHarness(scene + " --dump " + dump);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "throng-ai: procedural nodes 3, nodes made 4, other blocks passed over 1, problems 0\n");
  // The product's way of writing normals is taken with one warning per array.
  EXPECT_NE(run.err.find("WARNING | AiArraySetPnt: points written into a VECTOR array are taken as vectors"),
            std::string::npos);
  EXPECT_EQ(run.err.find("ERROR"), std::string::npos) << run.err;

  int polymeshes = 0;
  std::map<std::string, std::string> nodes = nodesByName(readFile(dump), &polymeshes);
  EXPECT_EQ(polymeshes, 4);
  EXPECT_EQ(nodes["mesh0_0"],
            "polymesh \"mesh0_0\"\n"
            " name STRING \"mesh0_0\"\n"
            " nsides ARRAY UINT 1 elements 1 key\n"
            "  key 0: 4\n"
            " vidxs ARRAY UINT 4 elements 1 key\n"
            "  key 0: 0, 1, 2, 3\n"
            " nidxs ARRAY UINT 4 elements 1 key\n"
            "  key 0: 0, 0, 0, 0\n"
            " vlist ARRAY POINT 4 elements 1 key\n"
            "  key 0: 0 0 0, 2 0 0, 2 2 0, 0 2 0\n"
            " nlist ARRAY VECTOR 1 elements 1 key\n"
            "  key 0: 0 0 1\n"
            " uvlist ARRAY POINT2 4 elements 1 key\n"
            "  key 0: 0 0, 1 0, 1 1, 0 1\n"
            " smoothing BOOL true\n"
            " peak INT 1\n");
  // Two motion keys: the second lifted by one along z.
  EXPECT_NE(nodes["mesh1_1"].find(" vlist ARRAY POINT 4 elements 2 keys\n"
                                  "  key 0: 0 0 0, 1 0 0, 1 1 0, 0 1 0\n"
                                  "  key 1: 0 0 1, 1 0 1, 1 1 1, 0 1 1\n"),
            std::string::npos)
      << nodes["mesh1_1"];
  EXPECT_NE(nodes["mesh2_0"].find("  key 0: 0 0 0, 0.5 0 0, 0.5 0.5 0, 0 0.5 0\n"), std::string::npos);
  // The procedural nodes themselves, with the parameters the file declared.
  EXPECT_NE(nodes["quad1"].find(" G_count INT 2\n G_size FLOAT 1\n G_motion INT 1\n"), std::string::npos)
      << nodes["quad1"];
}

TEST(AiHarness, RefusesAProceduralBuiltForAnotherVersion) {
  const std::string scene = writeScene(block("aiTestProceduralOld.dll", 0, 1, 1.0f, 0, 0) +
                                       block("aiTestProcedural.dll", 1, 1, 1.0f, 0, 0));
  throngtest::ProgramRun run = runHarness(scene);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "throng-ai: procedural nodes 2, nodes made 1, other blocks passed over 0, problems 1\n");
  EXPECT_NE(run.err.find("throng-ai: procedural \"quad0\": " + kPlugins +
                         "/aiTestProceduralOld.so: the procedural was built against Arnold \"3.3.13.0\", which this "
                         "renderer (4.0.15.1) cannot run"),
            std::string::npos)
      << run.err;
}

TEST(AiHarness, AProceduralWithoutALibrarySaysSo) {
  const std::string scene = writeScene("procedural\n{\n name lonely\n min 0 0 0\n max 1 1 1\n}\n" +
                                       block("aiTestProcedural.dll", 1, 1, 1.0f, 0, 0));
  throngtest::ProgramRun run = runHarness(scene);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "throng-ai: procedural nodes 2, nodes made 1, other blocks passed over 0, problems 1\n");
  EXPECT_NE(run.err.find("throng-ai: procedural \"lonely\": no dso\n"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find(".so: .so"), std::string::npos) << run.err;
}

TEST(AiHarness, SixteenThreadsPlayEveryNodeOnce) {
  std::string text;
  constexpr int kNodes = 1600;
  for (int id = 0; id < kNodes; ++id) text += block("aiTestProcedural.dll", id, 1, 1.0f, 0, 2);
  const std::string scene = writeScene(text);
  const std::string dump = tempPath("dump.txt");
  throngtest::ProgramRun run = runHarness(scene + " --threads 16 --dump " + dump);
  EXPECT_EQ(run.status, 0) << run.err;
  int polymeshes = 0;
  std::map<std::string, std::string> nodes = nodesByName(readFile(dump), &polymeshes);
  EXPECT_EQ(polymeshes, kNodes);
  int peak = 0;
  for (int id = 0; id < kNodes; ++id) {
    const std::string& mesh = nodes["mesh" + std::to_string(id) + "_0"];
    ASSERT_FALSE(mesh.empty()) << id;
    peak = std::max(peak, std::stoi(mesh.substr(mesh.find(" peak INT ") + 10)));
  }
  // The nodes were made while others were being made.
  EXPECT_GT(peak, 1);
}

TEST(AiHarness, RefusesBadArgumentsAndFiles) {
  EXPECT_EQ(runHarness("").status, 2);
  EXPECT_EQ(runHarness("a.ass --threads x").status, 2);
  throngtest::ProgramRun missing = runHarness(tempPath("missing.ass"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot be read"), std::string::npos);
  throngtest::ProgramRun noLibrary = runHarness(writeScene(block("noSuchProcedural.dll", 0, 1, 1.0f, 0, 0)));
  EXPECT_EQ(noLibrary.status, 1);
  EXPECT_NE(noLibrary.err.find("cannot load " + kPlugins + "/noSuchProcedural.so"), std::string::npos);
}

}  // namespace
