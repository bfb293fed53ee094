// HrdRManDSO loaded with dlopen as the renderer loads it, its calls recorded by the RenderMan
// Interface library that it shares with this process. Its skinned points and normals are held
// against the run-program procedural's answers to the same requests.

#include "procedurals/runprogram/RunProgramServer.h"

#include <ProgramRuns.h>
#include <gtest/gtest.h>
#include <ri.h>
#include <rihost/Context.h>
#include <rihost/RibReader.h>

#include <dlfcn.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using DsoConvertFn = RtPointer (*)(RtString);
using DsoSubdivideFn = RtVoid (*)(RtPointer, RtFloat);
using DsoFreeFn = RtVoid (*)(RtPointer);

// A pointer stays null when the library or its symbol cannot be found; the fixture's SetUp turns
// that into a failure before a test calls through it.
struct RManDso {
  DsoConvertFn convert = nullptr;
  DsoSubdivideFn subdivide = nullptr;
  DsoFreeFn free = nullptr;
};

const RManDso& rmanDso() {
  // A local static is initialised once even when several threads arrive together. The handle is
  // never closed, so the function pointers stay good for the whole run.
  static RManDso dso = [] {
    RManDso d;
    // RTLD_NOW makes an unresolved function fail here, at the load, and not in the middle of a
    // test. RTLD_LOCAL keeps the library's own symbols from being used to resolve those of
    // libraries loaded later.
    void* handle = dlopen((std::string(THRONG_PROCEDURALS_DIR) + "/HrdRManDSO.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return d;
    d.convert = reinterpret_cast<DsoConvertFn>(dlsym(handle, "ConvertParameters"));
    d.subdivide = reinterpret_cast<DsoSubdivideFn>(dlsym(handle, "Subdivide"));
    d.free = reinterpret_cast<DsoFreeFn>(dlsym(handle, "Free"));
    return d;
  }();
  return dso;
}

// Two bones: hips at the origin, spine resting at (0, 1, 0).
const char* const kDsoSkeleton =
    "Bone Number:\n2\n\nBone Tree:\nhips\n spine\n\nBone Inverse Matrices:\n"
    "1.00000 0.00000 0.00000 0.00000 1.00000 0.00000 0.00000 0.00000 1.00000 0.00000 0.00000 0.00000 \n"
    "1.00000 0.00000 0.00000 0.00000 1.00000 0.00000 0.00000 0.00000 1.00000 0.00000 -1.00000 0.00000 \n";
// Two quads sharing an edge; st runs over two lines.
const char* const kDsoPolygons =
    "##RenderMan RIB\nversion 3.04\nPointsGeneralPolygons [ 1 1 ]\n[ 4 4 ]\n[ 0 1 2 3 1 4 5 2 ]\n"
    "\"vertex point P\" [ 0 0 0 1 0 0 1 1 0 0 1 0\n2 0 0 2 1 0 ]\n"
    "\"facevarying normal N\" [ 0 0 1 0 0 1 1 0 0 0 0 1 0 0 1 0 0 1 0 1 0 0 0 1 ]\n"
    "\"facevarying float[2] st\" [ 0 0 0.5 0 0.5 1 0 1\n0.5 0 1 0 1 1 0.5 1 ]\n";
// Two values for each of the eight face-vertices, with the file's two lines joined into one list.
const std::vector<float> kDsoPolygonSt{0, 0, 0.5f, 0, 0.5f, 1, 0, 1, 0.5f, 0, 1, 0, 1, 1, 0.5f, 1};
// One quad, with creases and a corner in the hierarchical form.
const char* const kDsoSubdivision =
    "##RenderMan RIB\nversion 3.04\nHierarchicalSubdivisionMesh \"catmull-clark\" [ 4 ]\n[ 0 1 2 3 ]\n"
    "[ \"interpolateboundary\" \"corner\" ] [ 1 0 0 1 1 0 ] [ 1 2 ] [ 3.5 ] [ ]\n"
    "\"vertex point P\" [ 0 0 0 1 0 0 1 1 0 0 1 0 ]\n\"facevarying float[2] st\" [ 0 0 1 0 1 1 0 1 ]\n";
// One line per vertex, each a run of bone and weight pairs; the fourth vertex is half on bone 0
// and half on bone 1. The number of lines has to match the mesh: four for the subdivision surface,
// six for the two quads.
const char* const kDsoWeights4 = "Weight List:\n0 1.00000 \n0 1.00000 \n1 1.00000 \n0 0.50000 1 0.50000 \n";
const char* const kDsoWeights6 =
    "Weight List:\n0 1.00000 \n0 1.00000 \n1 1.00000 \n0 0.50000 1 0.50000 \n0 1.00000 \n1 0.75000 0 0.25000 \n";

// Poses: the rest pose, and the spine turned a quarter about z where it rests.
const std::string kDsoRestPose = "1 0 0 0 1 0 0 0 1 0 0 0 1 0 0 0 1 0 0 0 1 0 1 0 ";
// The first twelve values leave the hips alone. The last twelve turn x towards y and then move the
// result to (0, 1, 0), the place where the spine rests.
const std::string kDsoBentPose = "1 0 0 0 1 0 0 0 1 0 0 0 0 1 0 -1 0 0 0 0 1 0 1 0 ";

void writeDsoFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Writes one agent type: mesh 0 polygons, mesh 1 a subdivision surface.
void writeDsoType(const fs::path& root, int type) {
  const fs::path folder = root / ("HrdAgentType" + std::to_string(type));
  writeDsoFile(folder / "HrdAgentMain.txt", kDsoSkeleton);
  writeDsoFile(folder / "HrdGeoFiles/HrdGeo0.txt", kDsoPolygons);
  writeDsoFile(folder / "HrdGeoFiles/HrdWeight0.txt", kDsoWeights6);
  writeDsoFile(folder / "HrdGeoFiles/HrdGeo1.txt", kDsoSubdivision);
  writeDsoFile(folder / "HrdGeoFiles/HrdWeight1.txt", kDsoWeights4);
}

// The blur argument holds the motion flag and both shutter times. It and the pose must each end in
// a blank, because nothing is put between or after them here and a last value without its blank
// does not count.
std::string dsoRequest(const fs::path& root, int type, int mesh, const std::string& blur, const std::string& pose) {
  return "ThrongSession: " + root.string() + "/ " + std::to_string(type) + " " + std::to_string(mesh) + " " + blur +
         pose;
}

// The calls one request makes, converted, subdivided on this thread and freed.
std::vector<rihost::RibRequest> dsoCalls(const std::string& request) {
  const RManDso& dso = rmanDso();
  // A copy is needed because the entry point takes a pointer to writable characters. It lives
  // until the function returns, and so longer than the record made from it.
  std::string text = request;
  RtPointer data = dso.convert(text.data());
  rihost::RiRecorder recorder;
  {
    // RI calls made on this thread go to the recorder while the scope lives. Each call of this
    // function has its own recorder, which lets the threaded test use it from many threads at
    // once.
    rihost::ThreadContextScope scope(recorder);
    dso.subdivide(data, 1.0f);
  }
  dso.free(data);
  return recorder.calls();
}

// The run-program procedural's answer to the same request, read back as calls.
std::vector<rihost::RibRequest> runProgramCalls(const std::string& request) {
  // A new server has empty caches, so each comparison reads the files as they are now, whatever an
  // earlier test has written.
  throng::RunProgramServer server;
  std::string answer = server.answer(request);
  answer.pop_back();  // the 0xFF
  rihost::RiRecorder recorder;
  rihost::RibReader reader(recorder);
  reader.parse(answer, "answer");
  return recorder.calls();
}

std::vector<std::string> dsoNames(const std::vector<rihost::RibRequest>& calls) {
  std::vector<std::string> names;
  for (const rihost::RibRequest& r : calls) names.push_back(r.name);
  return names;
}

void expectValuesNear(const rihost::RibRequest& got, const rihost::RibRequest& want, const char* param) {
  const rihost::RibParam* g = got.param(param);
  const rihost::RibParam* w = want.param(param);
  // A failed ASSERT leaves only this helper, not the test that called it. It still has to stop
  // here, since the lines below follow both pointers and index both lists by the size of one.
  ASSERT_NE(g, nullptr) << param;
  ASSERT_NE(w, nullptr) << param;
  ASSERT_EQ(g->value.floats.size(), w->value.floats.size()) << param;
  for (std::size_t i = 0; i < g->value.floats.size(); ++i) {
    // The run-program's values have been through text with six decimals, so they can differ in the
    // last place from the floats that the library passes directly.
    EXPECT_NEAR(g->value.floats[i], w->value.floats[i], 1e-5) << param << " value " << i;
  }
}

// The primitives of both answers agree in kind, topology, P and (for polygons) N.
void expectSameAsRunProgram(const std::string& request) {
  const std::vector<rihost::RibRequest> got = dsoCalls(request);
  const std::vector<rihost::RibRequest> want = runProgramCalls(request);
  // Two requests that both draw nothing would agree with each other; this keeps such a pair from
  // passing as a match.
  ASSERT_FALSE(got.empty()) << request;
  // Equal name lists also mean equal lengths, which makes indexing both lists by i valid below.
  ASSERT_EQ(dsoNames(got), dsoNames(want)) << request;
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i].name == "MotionBegin") {
      EXPECT_EQ(got[i].args, want[i].args);
      continue;
    }
    if (got[i].name == "MotionEnd") continue;
    EXPECT_EQ(got[i].args, want[i].args) << got[i].name;
    expectValuesNear(got[i], want[i], "P");
    // Subdivision surfaces carry no N, and asking for it would fail on the null parameter.
    if (got[i].name == "PointsGeneralPolygons") expectValuesNear(got[i], want[i], "N");
    expectValuesNear(got[i], want[i], "st");
  }
}

class RManDsoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(rmanDso().convert, nullptr) << dlerror();
    ASSERT_NE(rmanDso().subdivide, nullptr);
    ASSERT_NE(rmanDso().free, nullptr);
    root_ = fs::path(throngtest::freshTempPath("", "rmandso"));
    fs::remove_all(root_);
    // Every test starts with type 0 and both of its meshes in place; further types and folders are
    // written by the tests that need them.
    writeDsoType(root_, 0);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(RManDsoTest, PointsAndNormalsMatchTheRunProgramWithAndWithoutBlur) {
  // Without blur: one primitive, no motion block, st as the file gives it.
  const std::vector<rihost::RibRequest> still = dsoCalls(dsoRequest(root_, 0, 0, "0 0.000 0.500 ", kDsoBentPose));
  ASSERT_EQ(dsoNames(still), (std::vector<std::string>{"PointsGeneralPolygons"}));
  ASSERT_NE(still[0].param("st"), nullptr);
  EXPECT_EQ(still[0].param("st")->value.floats, kDsoPolygonSt);
  EXPECT_EQ(still[0].param("st")->token, "facevarying float[2] st");
  // The spine's vertex turned a quarter about z: (1, 1, 0) goes to (0, 2, 0).
  EXPECT_NEAR(still[0].param("P")->value.floats[7], 2.0f, 1e-6);

  expectSameAsRunProgram(dsoRequest(root_, 0, 0, "0 0.000 0.500 ", kDsoBentPose));
  expectSameAsRunProgram(dsoRequest(root_, 0, 0, "1 0.000 0.500 ", kDsoRestPose + kDsoBentPose));
  // Mesh 1 takes the subdivision path, and its poses run from bent to rest, so a mix-up of the two
  // samples would show here as well.
  expectSameAsRunProgram(dsoRequest(root_, 0, 1, "1 0.250 0.750 ", kDsoBentPose + kDsoRestPose));

  // With blur: both times, sample 0 then sample 1.
  const std::vector<rihost::RibRequest> blurred =
      dsoCalls(dsoRequest(root_, 0, 0, "1 0.250 0.750 ", kDsoRestPose + kDsoBentPose));
  ASSERT_EQ(dsoNames(blurred),
            (std::vector<std::string>{"MotionBegin", "PointsGeneralPolygons", "PointsGeneralPolygons", "MotionEnd"}));
  // 0.25 and 0.75 are exact in binary, so plain equality is enough.
  EXPECT_EQ(blurred[0].args[0].floats, (std::vector<float>{0.25f, 0.75f}));
  // Value 7 is the y of the third point, the one wholly on the spine: 1 in the rest pose and 2 in
  // the bent one, which shows that sample 0 comes first.
  EXPECT_NEAR(blurred[1].param("P")->value.floats[7], 1.0f, 1e-6);
  EXPECT_NEAR(blurred[2].param("P")->value.floats[7], 2.0f, 1e-6);
}

TEST_F(RManDsoTest, ASubdivisionMeshKeepsTheTagsOfItsFile) {
  const std::vector<rihost::RibRequest> calls = dsoCalls(dsoRequest(root_, 0, 1, "0 0 0.5 ", kDsoBentPose));
  ASSERT_EQ(dsoNames(calls), (std::vector<std::string>{"HierarchicalSubdivisionMesh"}));
  const rihost::RibRequest& mesh = calls[0];
  EXPECT_EQ(mesh.args[0].strings, (std::vector<std::string>{"catmull-clark"}));
  EXPECT_EQ(mesh.args[3].strings, (std::vector<std::string>{"interpolateboundary", "corner"}));
  // Three counts per tag: integers, floats and strings. "interpolateboundary" has 1 0 0 and
  // "corner" has 1 1 0, so of the integers 1 and 2 below the second is the corner's, and so is the
  // float 3.5.
  EXPECT_EQ(mesh.args[4].ints, (std::vector<int>{1, 0, 0, 1, 1, 0}));
  EXPECT_EQ(mesh.args[5].ints, (std::vector<int>{1, 2}));
  EXPECT_EQ(mesh.args[6].floats, (std::vector<float>{3.5f}));
  EXPECT_EQ(mesh.param("N"), nullptr);
  EXPECT_EQ(mesh.param("st")->value.floats, (std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1}));
}

// Two bones take 24 values a sample, and 48 with blur. So 24 values draw one primitive with the
// flag off and nothing with it on, while 27 still draw with it off. Only the names of the calls
// are compared, not the points.
TEST_F(RManDsoTest, MotionFlagsAndPoseTokens) {
  const std::vector<std::string> still{"PointsGeneralPolygons"};
  const std::vector<std::string> blurred{"MotionBegin", "PointsGeneralPolygons", "PointsGeneralPolygons",
                                         "MotionEnd"};
  const struct {
    std::string blur;
    std::string pose;
    std::vector<std::string> names;
  } cases[] = {
      {"2 0 0.5 ", kDsoBentPose, still},                     // 2 is off
      {"0.9 0 0.5 ", kDsoBentPose, still},                   // 0.9 truncates to 0
      {"1.5 0 0.5 ", kDsoRestPose + kDsoBentPose, blurred},  // 1.5 truncates to 1
      {"0 0 0.5 ", "* * ", still},                           // "*" is twelve zeros
      {"0 0 0.5 ", kDsoBentPose + "5 6 7 ", still},          // up to 11 extra values are ignored
      {"0 0 0.5 ", kDsoBentPose.substr(0, kDsoBentPose.size() - 1), {}},  // the last value has no blank
      {"0 0 0.5 ", "* ", {}},                                // one bone's values for two bones
      {"1 0 0.5 ", kDsoBentPose, {}},                        // blur with one sample
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dsoNames(dsoCalls(dsoRequest(root_, 0, 0, c.blur, c.pose))), c.names) << c.blur << "| " << c.pose;
  }
}

TEST_F(RManDsoTest, NullRecordsAndRequestsThatNameNothing) {
  // The renderer's two later calls must accept a null record and simply return.
  rmanDso().free(nullptr);
  rmanDso().subdivide(nullptr, 1.0f);
  // The texts go further one by one: nothing, no marker, a marker alone, too few tokens, then
  // complete requests for a type and a mesh that have no files. Each is still converted,
  // subdivided and freed.
  for (const std::string& text : {std::string(), std::string("no marker here "), std::string("ThrongSession: "),
                                  std::string("ThrongSession: ") + root_.string() + " 0 ",
                                  dsoRequest(root_, 7, 0, "0 0 0.5 ", kDsoBentPose),
                                  dsoRequest(root_, 0, 9, "0 0 0.5 ", kDsoBentPose)}) {
    EXPECT_TRUE(dsoCalls(text).empty()) << text;
  }
  // Even a null request yields a record, which has to be freed like any other.
  RtPointer data = rmanDso().convert(nullptr);
  EXPECT_NE(data, nullptr);
  rmanDso().free(data);
}

TEST_F(RManDsoTest, EachFolderRendersFromItsOwnFiles) {
  // This request comes first so that the same type and mesh have already been loaded from one
  // folder when the second folder asks for them.
  EXPECT_EQ(dsoCalls(dsoRequest(root_, 0, 0, "0 0 0.5 ", kDsoBentPose)).size(), 1u);
  // A second folder, whose mesh lies one unit higher, loads and renders from its own files.
  const fs::path other = fs::path(throngtest::freshTempPath("", "rmandso-other"));
  fs::remove_all(other);
  writeDsoType(other, 0);
  writeDsoFile(other / "HrdAgentType0/HrdGeoFiles/HrdGeo0.txt",
               "PointsGeneralPolygons [ 1 ]\n[ 3 ]\n[ 0 1 2 ]\n\"vertex point P\" [ 0 1 0 1 1 0 0 2 0 ]\n"
               "\"facevarying normal N\" [ 0 0 1 0 0 1 0 0 1 ]\n\"facevarying float[2] st\" [ 0 0 1 0 0 1 ]\n");
  // The replaced mesh has three points, so the six weight lines written by writeDsoType would no
  // longer fit it. All three points hang on the hips, and with the rest pose they come out exactly
  // as in the file.
  writeDsoFile(other / "HrdAgentType0/HrdGeoFiles/HrdWeight0.txt", "Weight List:\n0 1.00000 \n0 1.00000 \n0 1.00000 \n");
  const std::vector<rihost::RibRequest> calls = dsoCalls(dsoRequest(other, 0, 0, "0 0 0.5 ", kDsoRestPose));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].param("P")->value.floats, (std::vector<float>{0, 1, 0, 1, 1, 0, 0, 2, 0}));
  fs::remove_all(other);
}

TEST_F(RManDsoTest, BadFilesAffectOnlyTheRequestsThatNameThem) {
  const fs::path bad = fs::path(throngtest::freshTempPath("", "rmandso-bad"));
  fs::remove_all(bad);
  // Type 0 has no skeleton; type 1 a refused one; type 2 and later load, mesh by mesh.
  writeDsoType(bad, 0);
  fs::remove(bad / "HrdAgentType0/HrdAgentMain.txt");
  writeDsoType(bad, 1);
  // The file names one bone but has neither a tree nor matrices for it.
  writeDsoFile(bad / "HrdAgentType1/HrdAgentMain.txt", "Bone Number:\n1\n");
  for (int t = 2; t <= 7; ++t) writeDsoType(bad, t);
  const fs::path meshes3 = bad / "HrdAgentType3/HrdGeoFiles";
  fs::remove(meshes3 / "HrdWeight0.txt");  // mesh 0 without its weights; mesh 1 still loads
  // Bone 9 is outside the two-bone skeleton. The line count is still six, so the bone index is the
  // only thing wrong.
  writeDsoFile(bad / "HrdAgentType4/HrdGeoFiles/HrdWeight0.txt", "Weight List:\n0 1.00000 \n9 1.00000 \n1 1.00000 \n"
                                                                  "0 1.00000 \n0 1.00000 \n0 1.00000 \n");
  // Index 9 is beyond the six points. Six points are kept so that the weights still match and the
  // index alone refuses the mesh.
  writeDsoFile(bad / "HrdAgentType5/HrdGeoFiles/HrdGeo0.txt",
               "PointsGeneralPolygons [ 1 ]\n[ 3 ]\n[ 0 1 9 ]\n\"vertex point P\" [ 0 0 0 1 0 0 0 1 0 0 2 0 1 2 0 2 2 0 ]\n"
               "\"facevarying normal N\" [ 0 0 1 0 0 1 0 0 1 ]\n\"facevarying float[2] st\" [ 0 0 1 0 0 1 ]\n");
  // One st pair is given for three face-vertices; points, normals and weights all fit.
  writeDsoFile(bad / "HrdAgentType6/HrdGeoFiles/HrdGeo0.txt",  // st shorter than the face-vertices
               "PointsGeneralPolygons [ 1 ]\n[ 3 ]\n[ 0 1 2 ]\n\"vertex point P\" [ 0 0 0 1 0 0 0 1 0 0 2 0 1 2 0 2 2 0 ]\n"
               "\"facevarying normal N\" [ 0 0 1 0 0 1 0 0 1 ]\n\"facevarying float[2] st\" [ 0 0 ]\n");
  writeDsoFile(bad / "HrdAgentType7/HrdGeoFiles/HrdWeight1.txt", "Weight List:\n0 1.00000 \n");  // too few vertices
  // Each row gives type, mesh and the number of calls expected. Types 3, 4 and 7 are asked for
  // both meshes: the one with the bad file draws nothing and its neighbour still gives one call,
  // so a refusal stays with the mesh and does not spread to the type.
  const struct {
    int type, mesh;
    std::size_t calls;
  } cases[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 1}, {2, 1, 1}, {3, 0, 0}, {3, 1, 1},
               {4, 0, 0}, {4, 1, 1}, {5, 0, 0}, {6, 0, 0}, {7, 0, 1}, {7, 1, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(dsoCalls(dsoRequest(bad, c.type, c.mesh, "0 0 0.5 ", kDsoBentPose)).size(), c.calls)
        << "type " << c.type << " mesh " << c.mesh;
  }
  fs::remove_all(bad);
}

TEST_F(RManDsoTest, EightThreadsSubdivideAThousandRequestsEachAlike) {
  const std::vector<std::string> requests{dsoRequest(root_, 0, 0, "0 0 0.5 ", kDsoBentPose),
                                          dsoRequest(root_, 0, 0, "1 0 0.5 ", kDsoRestPose + kDsoBentPose),
                                          dsoRequest(root_, 0, 1, "1 0 0.5 ", kDsoBentPose + kDsoRestPose)};
  std::vector<std::vector<rihost::RibRequest>> expected;
  // The expected calls are recorded on this thread before the others start, so they come from runs
  // without any contention.
  for (const std::string& r : requests) expected.push_back(dsoCalls(r));
  constexpr int kThreads = 8, kRequests = 1000;
  // Each thread counts in its own element, so no lock is needed. The counts are read only after
  // every join.
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value, because the loop goes on changing t while the
    // threads run.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRequests; ++i) {
        // Adding t staggers the threads over the three requests: thread 0 goes 0, 1, 2 and thread
        // 1 goes 1, 2, 0, so different requests overlap in time.
        const std::size_t k = static_cast<std::size_t>(i + t) % requests.size();
        // The comparison is exact, without a tolerance: the same request has to give the same
        // calls whichever thread makes it.
        if (dsoCalls(requests[k]) != expected[k]) ++mismatches[static_cast<std::size_t>(t)];
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
}

}  // namespace
