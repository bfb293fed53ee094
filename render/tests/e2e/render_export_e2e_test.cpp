// The mental ray export as the interface scripts run it: the host program with the deliverable
// builds the crowd of render/tests/fixtures/export_crowd.mel, turns on the script editor's echo of
// all commands, and runs `currentTime 12; HrdRenderExportCmd -r 0 -fp "out" -fn crowd` in a fresh
// folder. The echo shows the namespace renames and the exporter calls; the stand-in exporter's
// dumps show what each call had selected; the assembly must equal the golden file written by hand
// (agents at the origin and at (-6, 0, 2) turned 30 degrees, each with a box of 2 x 18 x 2).

#include "../ExportDumps.h"

#include <ProgramRuns.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace mentalray_e2e {

namespace fs = std::filesystem;
using throngtest::readFile;
using Lines = std::vector<std::string>;

const std::string kGolden = std::string(THRONG_SOURCE_DIR) + "/render/tests/e2e/golden-mentalray";
const std::string kCrowd = std::string(THRONG_SOURCE_DIR) + "/render/tests/fixtures/export_crowd.mel";
const char* const kExport = "currentTime 12; HrdRenderExportCmd -r 0 -fp \"out\" -fn crowd";

std::vector<std::string> filesBelow(const fs::path& root) {
  std::vector<std::string> out;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root).string());
  std::sort(out.begin(), out.end());
  return out;
}

using exportdumps::linesStartingWith;

std::string agentCommand(int i) {
  return "Mayatomr -mi -exportFilter 721600 -active -fe -binary \t\t\t\t\t\t-fma -fcd -xp \"3313333333\" "
         "-file "
         "\"out/crowd/miFrameDump/geocrowd." +
         std::to_string(i) + ".0012.mi\";";
}

std::string rename(const std::string& from, const std::string& to) {
  return "namespace -rename \"" + from + "\" \"" + to + "\"";
}

class MentalRayExportRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(throngtest::freshTempPath("", "run"));
    fs::remove_all(folder_);
    fs::create_directories(crowd() / "miFrameDump");
    fs::create_directories(crowd() / "miProxy");
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The crowd of `agents` agents, `setup` MEL, then each of `commands`, with every command echoed.
  int run(int agents, const std::string& setup, const Lines& commands, std::string* output) {
    std::string line = "cd '" + folder_.string() + "' && timeout -s KILL 120 " +
                       throngtest::buildProgram("throng-host") + " -p " + THRONG_BUILD_DIR +
                       "/plug-ins/ThrongBriskForMaya2014.so --views 0 -s " + kCrowd + " -c 'exportCrowd " +
                       std::to_string(agents) + "; " + setup + "' -c 'commandEcho -state on'";
    for (const std::string& c : commands) line += " -c '" + c + "'";
    output->clear();
    return throngtest::runCommand(line, output);
  }
  fs::path crowd() const { return folder_ / "out" / "crowd"; }
  std::string file(const std::string& name) const { return readFile((crowd() / name).string()); }

  fs::path folder_;
};

TEST_F(MentalRayExportRuns, FourAgentsOneOfAnUnknownTypeOneHidden) {
  std::string out;
  ASSERT_EQ(run(4,
                "setAttr HrdAgent2Shape.tempTypeId 9; setAttr HrdAgent3.visibility 0; "
                "setAttr HrdAgent4.translate -6 0 2; setAttr HrdAgent4.rotate 0 30 0;",
                {kExport}, &out),
            0)
      << out;
  EXPECT_EQ(
      linesStartingWith(out, {"namespace", "Mayatomr", "HrdAgentMatchCmd"}),
      (Lines{
          "Mayatomr -mi -e -exportFilter 2089719 -active -fe \t\t\t\t\t -fem -fis -xp \"3313333333\" -file "
          "\"out/crowd/matcrowd.mi\";",
          rename("temptemp", "agent0"), agentCommand(0), rename("agent0", "agent1"),
          rename("agent1", "agent2"), rename("agent2", "agent3"), agentCommand(3),
          rename("agent3", "temptemp"), "HrdAgentMatchCmd -mm 0;"}))
      << out;
  // Every file of the frame carries 0012; the skipped agents keep their index.
  EXPECT_EQ(filesBelow(folder_ / "out"),
            (Lines{"crowd/geocrowd.0012.mi", "crowd/matcrowd.mi", "crowd/miFrameDump/geocrowd.0.0012.mi",
                   "crowd/miFrameDump/geocrowd.3.0012.mi", "crowd/miProxy/proxycrowd.0012.mi"}));
  // Each exporter call had the agent's three meshes selected, under the agent's namespace.
  const std::string agent0 = file("miFrameDump/geocrowd.0.0012.mi");
  const std::string agent3 = file("miFrameDump/geocrowd.3.0012.mi");
  EXPECT_EQ(
      linesStartingWith(agent0, {"mesh "}),
      (Lines{"mesh |Throng_Contents|Agent_walker|agent0:Geometry_walker|agent0:body|agent0:bodyShape 8",
             "mesh |Throng_Contents|Agent_walker|agent0:Geometry_walker|agent0:hat|agent0:hatShape 8",
             "mesh |Throng_Contents|Agent_walker|agent0:Geometry_walker|agent0:arm|agent0:armShape 8"}));
  EXPECT_EQ(linesStartingWith(agent3, {"mesh "}).size(), 3u);
  EXPECT_NE(agent3.find("agent3:bodyShape"), std::string::npos);
  EXPECT_EQ(file("geocrowd.0012.mi"), agent0 + agent3);
  EXPECT_EQ(file("miProxy/proxycrowd.0012.mi"), readFile(kGolden + "/proxycrowd.0012.mi"));
  EXPECT_NE(out.find("out/crowd/miProxy/proxycrowd.0012.mi\n"), std::string::npos);
}

TEST_F(MentalRayExportRuns, ACancelBeforeAgentTwoKeepsAgentsZeroAndOne) {
  std::string out;
  ASSERT_EQ(
      run(3, "",
          {"hostProgressCancel 1", kExport, "string $ns[] = `namespaceInfo -lon`; print ($ns[0] + \"\\n\");"},
          &out),
      0)
      << out;
  EXPECT_NE(out.find("Progress interrupted!"), std::string::npos) << out;
  EXPECT_EQ(linesStartingWith(out, {"namespace -rename"}),
            (Lines{rename("temptemp", "agent0"), rename("agent0", "agent1"), rename("agent1", "agent2"),
                   rename("agent2", "temptemp")}));
  EXPECT_EQ(file("geocrowd.0012.mi"),
            file("miFrameDump/geocrowd.0.0012.mi") + file("miFrameDump/geocrowd.1.0012.mi"));
  EXPECT_FALSE(fs::exists(crowd() / "miFrameDump" / "geocrowd.2.0012.mi"));
  EXPECT_NE(file("miProxy/proxycrowd.0012.mi").find("\"agent1:arm\"\nend instgroup\n"), std::string::npos);
  EXPECT_NE(out.find("\ntemptemp\n"), std::string::npos) << out;
}

TEST_F(MentalRayExportRuns, AFailingExporterFailsTheCommandAndPutsTheSceneBack) {
  fs::remove_all(crowd() / "miFrameDump");
  std::string out;
  ASSERT_EQ(
      run(2, "setAttr Agent_walker.visibility 0; setAttr temptemp:hat.visibility 0; select -r crowd;",
          {"currentTime 12; if (catch(`HrdRenderExportCmd -r 0 -fp \"out\" -fn crowd`)) print \"failed\\n\";",
           "string $ns[] = `namespaceInfo -lon`; string $sel[] = `ls -sl`; print ($ns[0] + \" \" + $sel[0] + "
           "\" \" + `getAttr Agent_walker.v` + \" \" + `getAttr temptemp:hat.v` + \"\\n\");"},
          &out),
      0)
      << out;
  EXPECT_NE(out.find("\nfailed\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\ntemptemp crowd 0 0\n"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(crowd() / "miProxy" / "proxycrowd.0012.mi"));
}

}  // namespace mentalray_e2e
