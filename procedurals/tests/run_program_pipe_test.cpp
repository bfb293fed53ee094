// HrdRunProgram spoken to through a pipe, as the renderer keeps it: one request line at a time, each
// answer closed by the byte 0xFF. The answers are compared byte for byte with answers written out
// by hand from the asset files below and the request's pose; a request that cannot be served gets
// the empty answer and the program goes on serving.

#include "RunProgram.h"
#include "procedurals/runprogram/RunProgramServer.h"

#include <ProgramRuns.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstdio>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

const std::string kRunProgramPath = std::string(THRONG_PROCEDURALS_DIR) + "/HrdRunProgram";

// Two bones: hips at the origin, spine resting at (0, 1, 0).
const char* const kPipeSkeleton =
    "Bone Number:\n2\n\nBone Tree:\nhips\n spine\n\nBone Inverse Matrices:\n"
    "1.00000 0.00000 0.00000 0.00000 1.00000 0.00000 0.00000 0.00000 1.00000 0.00000 0.00000 0.00000 \n"
    "1.00000 0.00000 0.00000 0.00000 1.00000 0.00000 0.00000 0.00000 1.00000 0.00000 -1.00000 0.00000 \n";
// One quad; the texture comment holds printf directives.
const char* const kPipePolygons =
    "##RenderMan RIB\nversion 3.04\n##texture skin.%04d.%s%n.tif\nPointsGeneralPolygons [ 1 ]\n[ 4 ]\n"
    "[ 0 1 2 3 ]\n\"vertex point P\" [ 0 0 0 1 0 0 1 1 0 0 1 0 ]\n"
    "\"facevarying normal N\" [ 0 0 1 0 0 1 1 0 0 0 0 1 ]\n\"facevarying float[2] st\" [ 0 0 1 0 1 1 0 1 ]\n";
const char* const kPipeSubdivision =
    "##RenderMan RIB\nversion 3.04\nSubdivisionMesh \"catmull-clark\" [ 4 ]\n[ 0 1 2 3 ]\n"
    "[ \"interpolateboundary\" ] [ 1 0 ] [ 1 ] [ ]\n\"vertex point P\" [ 0 0 0 1 0 0\n1 1 0 0 1 0 ]\n"
    "\"facevarying float[2] st\" [ 0 0 1 0 1 1 0 1 ]\n";
const char* const kPipeWeights = "Weight List:\n0 1.00000 \n0 1.00000 \n1 1.00000 \n0 0.50000 1 0.50000 \n";

// Poses: the rest pose, and the spine turned a quarter about z (x to y) where it rests.
const std::string kPipeRestPose = "1 0 0 0 1 0 0 0 1 0 0 0 1 0 0 0 1 0 0 0 1 0 1 0 ";
const std::string kPipeBentPose = "1 0 0 0 1 0 0 0 1 0 0 0 0 1 0 -1 0 0 0 0 1 0 1 0 ";

const std::string kPipeBentPoints =
    "\"vertex point P\" [ 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000 2.000000 0.000000 "
    "0.000000 1.000000 0.000000 ] \n";
const std::string kPipeRestPoints =
    "\"vertex point P\" [ 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 1.000000 1.000000 0.000000 "
    "0.000000 1.000000 0.000000 ] \n";
const std::string kPipeHead = "##RenderMan RIB\nversion 3.04\n##texture skin.%04d.%s%n.tif\nPointsGeneralPolygons [ 1 ]\n"
                          "[ 4 ]\n[ 0 1 2 3 ]\n";
const std::string kPipeSt = "\"facevarying float[2] st\" [ 0 0 1 0 1 1 0 1 ]\n";
const std::string kPipeBentPolygons =
    kPipeHead + kPipeBentPoints +
    "\"facevarying normal N\" [ 0.000000 0.000000 1.000000 0.000000 0.000000 1.000000 0.000000 1.000000 0.000000 "
    "0.000000 0.000000 1.000000 ] \n" +
    kPipeSt;
const std::string kPipeRestPolygons =
    kPipeHead + kPipeRestPoints +
    "\"facevarying normal N\" [ 0.000000 0.000000 1.000000 0.000000 0.000000 1.000000 1.000000 0.000000 0.000000 "
    "0.000000 0.000000 1.000000 ] \n" +
    kPipeSt;

class RunProgramPipe : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(throngtest::freshTempPath("", "assets"));
    fs::remove_all(root_);
    writeType(0);
    std::string error;
    ASSERT_TRUE(program_.start(kRunProgramPath, &error)) << error;
  }
  void TearDown() override {
    program_.stop();
    fs::remove_all(root_);
  }

  void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  fs::path typeFolder(int type) { return root_ / ("HrdAgentType" + std::to_string(type)); }
  void writeType(int type) {
    const fs::path folder = typeFolder(type);
    writeFile(folder / "HrdAgentMain.txt", kPipeSkeleton);
    writeFile(folder / "HrdGeoFiles/HrdGeo0.txt", kPipePolygons);
    writeFile(folder / "HrdGeoFiles/HrdWeight0.txt", kPipeWeights);
    writeFile(folder / "HrdGeoFiles/HrdGeo1.txt", kPipeSubdivision);
    writeFile(folder / "HrdGeoFiles/HrdWeight1.txt", kPipeWeights);
  }
  // The request text as the render export writes it (the folder ends in "/").
  std::string request(int type, int mesh, const std::string& pose, const std::string& blur = "0 0.000 0.500 ") {
    return "ThrongSession: " + root_.string() + "/ " + std::to_string(type) + " " + std::to_string(mesh) + " " + blur +
           pose;
  }
  // The answer without its 0xFF; fails the test when there is none.
  std::string ask(const std::string& data, const std::string& detail = "0.5") {
    std::string answer, error;
    EXPECT_TRUE(program_.ask(detail, data, 60, &answer, &error)) << error;
    return answer;
  }

  fs::path root_;
  riharness::RunProgram program_;
};

TEST_F(RunProgramPipe, APolygonMeshAnswersItsSkinnedPointsAndNormals) {
  EXPECT_EQ(ask(request(0, 0, kPipeBentPose)), kPipeBentPolygons + "\n\n");
  // The detail number before the marker is ignored, whatever it is.
  EXPECT_EQ(ask(request(0, 0, kPipeBentPose), "1000000"), kPipeBentPolygons + "\n\n");
  EXPECT_EQ(program_.stop(), "exit status 0");
}

TEST_F(RunProgramPipe, MotionBlurAnswersBothSamplesInAMotionBlock) {
  EXPECT_EQ(ask(request(0, 0, kPipeRestPose + kPipeBentPose, "1 0.000 0.500 ")),
            "MotionBegin [ 0.000000 0.500000 ] \n" + kPipeRestPolygons + "\n" + kPipeBentPolygons + "MotionEnd \n\n");
}

TEST_F(RunProgramPipe, ASubdivisionMeshGetsOnlyItsPointsReplaced) {
  EXPECT_EQ(ask(request(0, 1, kPipeBentPose)),
            "##RenderMan RIB\nversion 3.04\nSubdivisionMesh \"catmull-clark\" [ 4 ]\n[ 0 1 2 3 ]\n"
            "[ \"interpolateboundary\" ] [ 1 0 ] [ 1 ] [ ]\n" +
                kPipeBentPoints + kPipeSt + "\n\n");
}

TEST_F(RunProgramPipe, AMeshWithoutVerticesAnswersEmptyArrays) {
  writeFile(typeFolder(0) / "HrdGeoFiles/HrdGeo2.txt",
            "PointsGeneralPolygons [ ]\n[ ]\n[ ]\n\"vertex point P\" [ ]\n\"facevarying normal N\" [ ]\n");
  writeFile(typeFolder(0) / "HrdGeoFiles/HrdWeight2.txt", "Weight List:\n");
  EXPECT_EQ(ask(request(0, 2, kPipeBentPose)),
            "PointsGeneralPolygons [ ]\n[ ]\n[ ]\n\"vertex point P\" [ ] \n\"facevarying normal N\" [ ] \n\n\n");
}

TEST_F(RunProgramPipe, AssetsAreReadOncePerPathText) {
  writeType(1);
  const std::string type0 = ask(request(0, 0, kPipeBentPose));
  EXPECT_EQ(ask(request(1, 0, kPipeRestPose)), kPipeRestPolygons + "\n\n");
  fs::remove_all(root_);
  EXPECT_EQ(ask(request(0, 0, kPipeBentPose)), type0);
  EXPECT_EQ(ask(request(1, 0, kPipeRestPose)), kPipeRestPolygons + "\n\n");
  // Another folder text for the same folder names other files, which are gone now.
  const std::string otherText = "ThrongSession: " + root_.string() + "// 0 0 0 0.000 0.500 " + kPipeBentPose;
  EXPECT_EQ(ask(otherText), "\n");
  // A file that was missing when first named stays missing.
  writeType(0);
  EXPECT_EQ(ask(otherText), "\n");
}

TEST_F(RunProgramPipe, RequestsThatCannotBeServedGetTheEmptyAnswer) {
  writeType(2);
  writeType(3);
  writeType(4);
  writeType(5);
  writeType(6);
  writeType(7);
  writeType(8);
  writeFile(typeFolder(2) / "HrdAgentMain.txt", "Bone Number:\n1\n\nBone Inverse Matrices:\n1 0 0 0 1 0 0 0 1 0 0 0 \n");
  // Cut in the middle of its last line.
  writeFile(typeFolder(3) / "HrdGeoFiles/HrdWeight0.txt", "Weight List:\n0 1.00000 \n0 1.00000 \n1 1.00000 \n0 0.50000 1 0.5");
  std::string noise(4000, '\0');
  std::mt19937 random(41);
  for (char& c : noise) c = static_cast<char>(random() & 0xff);
  writeFile(typeFolder(4) / "HrdGeoFiles/HrdGeo0.txt", noise + "\n");
  writeFile(typeFolder(5) / "HrdGeoFiles/HrdWeight0.txt", "Weight List:\n0 1.00000 \n0 1.00000 \n7 1.00000 \n0 1.00000 \n");
  writeFile(typeFolder(6) / "HrdAgentMain.txt",
            "Bone Number:\n2\n\nBone Inverse Matrices:\n1 0 0 0 1 0 0 0 1 0 0 0 \n");
  writeFile(typeFolder(7) / "HrdGeoFiles/HrdGeo0.txt",
            "PointsGeneralPolygons [ 1 ]\n[ 4 ]\n[ 0 1 2 9 ]\n\"P\" [ 0 0 0 1 0 0 1 1 0 0 1 0 ]\n"
            "\"N\" [ 0 0 1 0 0 1 1 0 0 0 0 1 ]\n");
  // A line holding the answer's end byte could not pass through to the renderer.
  std::string endByteLine = kPipePolygons;
  endByteLine.replace(endByteLine.find("skin."), 5, "skin\xff");
  writeFile(typeFolder(8) / "HrdGeoFiles/HrdGeo0.txt", endByteLine);
  const std::string withoutLastBlank = request(0, 0, kPipeBentPose);
  const struct {
    const char* what;
    std::string line;
  } cases[] = {
      {"no marker", "0 0 0 0 0.000 0.500 " + kPipeBentPose},
      {"no pose", request(0, 0, "")},
      {"one bone short", request(0, 0, kPipeBentPose.substr(0, kPipeBentPose.size() - 2))},
      {"last pose value without its blank", withoutLastBlank.substr(0, withoutLastBlank.size() - 1)},
      {"missing agent type", request(9, 0, kPipeBentPose)},
      {"missing render mesh", request(0, 5, kPipeBentPose)},
      {"count line 1", request(2, 0, kPipeRestPose.substr(0, 12 * 2))},
      {"weight file cut mid-line", request(3, 0, kPipeBentPose)},
      {"geometry of random bytes", request(4, 0, kPipeBentPose)},
      {"bone index outside the skeleton", request(5, 0, kPipeBentPose)},
      {"fewer inverse matrices than bones", request(6, 0, kPipeBentPose)},
      {"vertex index outside the points", request(7, 0, kPipeBentPose)},
      {"geometry line holding the byte 0xFF", request(8, 0, kPipeBentPose)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ask(c.line), "\n") << c.what;
    EXPECT_EQ(ask(request(0, 0, kPipeBentPose)), kPipeBentPolygons + "\n\n") << "after " << c.what;
  }
  EXPECT_EQ(program_.stop(), "exit status 0");
}

TEST(RunProgramNumbers, FixedSixAsTheCLibraryPrintsIt) {
  std::vector<float> values = {0.0f, -0.0f, 1.0f / 128, 3.0f / 128, -1.0f / 128, 0.5f, -1.25f, 1e-7f, -4e-7f,
                               123456.789f, 3.4e38f, -3.4e38f, 1e30f, 2.5e-6f};
  std::mt19937 random(7);
  std::uniform_real_distribution<float> near(-1000.0f, 1000.0f);
  for (int i = 0; i < 20000; ++i) values.push_back(near(random));
  // Multiples of 1/128 end in a 5 at the seventh decimal: halfway cases of the rounding.
  for (int k = -3000; k <= 3000; ++k) values.push_back(static_cast<float>(k) / 128.0f);
  for (float v : values) {
    char expected[128];
    std::snprintf(expected, sizeof expected, "%f", static_cast<double>(v));
    std::string got;
    throng::appendFixedSix(got, v);
    ASSERT_EQ(got, expected) << v;
  }
}

TEST_F(RunProgramPipe, LongRequestLinesAreReadWhole) {
  const std::string longLine = std::string(300000, '7') + " " + request(0, 0, kPipeBentPose);
  EXPECT_EQ(ask(longLine), kPipeBentPolygons + "\n\n");
  EXPECT_EQ(ask(request(0, 0, kPipeBentPose)), kPipeBentPolygons + "\n\n");
}

}  // namespace
