// Contexts: bad sequences are reported and ignored, a context cut short still closes a
// well-formed file, procedural data is freed exactly once, in-process renders go to the render
// log, and per-thread contexts keep the calls of each thread apart.
#include "RiTestSupport.h"

#include <cstdlib>
#include <stdexcept>
#include <thread>

using namespace ritest;

namespace {

RtToken tok(const char* s) { return const_cast<char*>(s); }

std::vector<std::string> requestNames(const std::string& text) {
  std::vector<std::string> out;
  for (const rihost::RibRequest& r : parseRib(text)) out.push_back(r.name);
  return out;
}

TEST(RiContext, BadSequencesAreReportedAndIgnored) {
  struct Case {
    const char* name;
    void (*calls)(const std::string& path);
    int code;
    const char* expectedFile;  // what the file holds afterwards, or null when none is written
  };
  const Case cases[] = {
      {"a call outside a context", [](const std::string&) { RiWorldBegin(); }, RIE_NOTSTARTED, nullptr},
      {"RiEnd outside a context", [](const std::string&) { RiEnd(); }, RIE_NOTSTARTED, nullptr},
      {"a second RiBegin",
       [](const std::string& path) {
         RiBegin(tok(path.c_str()));
         RiBegin(tok("/tmp/never-written.rib"));
         RiSides(1);
         RiEnd();
       },
       RIE_NESTING, "##RenderMan RIB\nversion 3.04\nSides 1\n"},
      {"an end without its begin",
       [](const std::string& path) {
         RiBegin(tok(path.c_str()));
         RiWorldBegin();
         RiAttributeEnd();
         RiWorldEnd();
         RiEnd();
       },
       RIE_NESTING, "##RenderMan RIB\nversion 3.04\nWorldBegin\nWorldEnd\n"},
      {"a frame inside the world",
       [](const std::string& path) {
         RiBegin(tok(path.c_str()));
         RiWorldBegin();
         RiFrameBegin(1);
         RiWorldEnd();
         RiEnd();
       },
       RIE_NESTING, "##RenderMan RIB\nversion 3.04\nWorldBegin\nWorldEnd\n"},
      {"an option inside the world",
       [](const std::string& path) {
         RiBegin(tok(path.c_str()));
         RiWorldBegin();
         RiFormat(10, 10, 1);
         RiWorldEnd();
         RiEnd();
       },
       RIE_NOTOPTIONS, "##RenderMan RIB\nversion 3.04\nWorldBegin\nWorldEnd\n"},
      {"a file that does not open",
       [](const std::string&) {
         RiBegin(tok("/nonexistent-folder/frame.rib"));
         RiWorldBegin();
         RiWorldEnd();
         RiEnd();
       },
       RIE_NOFILE, nullptr},
      {"a negative count",
       [](const std::string& path) {
         RiBegin(tok(path.c_str()));
         RiPointsPolygons(-1, nullptr, nullptr, RI_NULL);
         RiEnd();
       },
       RIE_RANGE, "##RenderMan RIB\nversion 3.04\n"},
      {"a missing array",
       [](const std::string& path) {
         RiBegin(tok(path.c_str()));
         RtInt counts[] = {3};
         RiPointsPolygons(1, counts, nullptr, RI_NULL);
         RiEnd();
       },
       RIE_MISSINGDATA, "##RenderMan RIB\nversion 3.04\n"},
      {"a negative vertex index",
       [](const std::string& path) {
         RiBegin(tok(path.c_str()));
         RtInt counts[] = {3};
         RtInt verts[] = {0, -1, 2};
         RiPointsPolygons(1, counts, verts, RI_NULL);
         RiEnd();
       },
       RIE_CONSISTENCY, "##RenderMan RIB\nversion 3.04\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = tempPath("bad.rib");
    rihost::ErrorCapture errors;
    c.calls(path);
    ASSERT_FALSE(errors.errors().empty());
    EXPECT_EQ(errors.errors().front().code, c.code) << errors.errors().front().message;
    EXPECT_EQ(errors.errors().front().severity, RIE_ERROR);
    EXPECT_FALSE(rihost::contextIsOpen());
    if (c.expectedFile) {
      EXPECT_EQ(readFile(path), c.expectedFile);
    }
    // The next context works.
    const std::string next = tempPath("next.rib");
    RiBegin(tok(next.c_str()));
    RiSides(2);
    RiEnd();
    EXPECT_EQ(readFile(next), "##RenderMan RIB\nversion 3.04\nSides 2\n");
  }
}

TEST(RiContext, AnExceptionBetweenCallsLeavesAWellFormedFile) {
  const std::string path = tempPath("frame.rib");
  rihost::ErrorCapture errors;
  RiBegin(tok(path.c_str()));
  try {
    RiFrameBegin(12);
    RiWorldBegin();
    RiAttributeBegin();
    RtFloat knots[] = {0, 0, 1, 1};
    RiMotionBegin(2, 0.0, 1.0);
    RiNuPatch(2, 2, knots, 0, 1, 2, 2, knots, 0, 1, RI_NULL);
    throw std::string("Ill-defined nurbs object: pSphere1");
  } catch (const std::string&) {
  }
  RiEnd();
  // Every block is closed; the motion block cut short keeps the one sample it got, which a reader
  // reports.
  rihost::RiRecorder read;
  rihost::RibReader reader(read);
  reader.parse(readFile(path), "frame.rib");
  EXPECT_EQ(read.names(), (std::vector<std::string>{"FrameBegin", "WorldBegin", "AttributeBegin", "MotionBegin",
                                                    "NuPatch", "MotionEnd", "AttributeEnd", "WorldEnd", "FrameEnd"}));
  EXPECT_EQ(reader.errors(), std::vector<std::string>{"frame.rib:6:1: the motion block of 2 times holds 1 request"});
  EXPECT_TRUE(errors.contains("closing blocks left open: MotionBegin AttributeBegin WorldBegin FrameBegin"));

  const std::string next = tempPath("next.rib");
  RiBegin(tok(next.c_str()));
  RiFrameBegin(13);
  RiFrameEnd();
  RiEnd();
  EXPECT_EQ(requestNames(readFile(next)), (std::vector<std::string>{"FrameBegin", "FrameEnd"}));
}

TEST(RiContext, ProceduralDataIsFreedExactlyOnce) {
  RtBound bound = {0, 1, 0, 1, 0, 1};
  rihost::ErrorCapture errors;
  struct Case {
    const char* name;
    void (*open)(rihost::RiRecorder&, const std::string&);
    int freedAtCall;  // frees seen right after RiProcedural
  };
  const Case cases[] = {
      {"writing a file", [](rihost::RiRecorder&, const std::string& path) { RiBegin(tok(path.c_str())); }, 1},
      {"rendering in process", [](rihost::RiRecorder&, const std::string&) { RiBegin(RI_NULL); }, 1},
      {"recording", [](rihost::RiRecorder& r, const std::string&) { rihost::beginRecording(r); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rihost::RiRecorder recorder;
    FreeCounter::reset();
    c.open(recorder, tempPath("proc.rib"));
    RiProcedural(stringBlock("HrdRunProgram", "ThrongSession: a"), bound, RiProcRunProgram, FreeCounter::freeBlock);
    RiProcedural(stringBlock("HrdRManDSO", "ThrongSession: b"), bound, RiProcDynamicLoad, FreeCounter::freeBlock);
    EXPECT_EQ(FreeCounter::calls(), 2 * c.freedAtCall);
    RiEnd();
    EXPECT_EQ(FreeCounter::calls(), 2);
  }
  // Without a context the call is refused, and the data handed over is freed all the same.
  FreeCounter::reset();
  RiProcedural(stringBlock("HrdRunProgram", "x"), bound, RiProcRunProgram, FreeCounter::freeBlock);
  EXPECT_EQ(FreeCounter::calls(), 1);
  // A routine of the caller's own is expanded at once by a writer, then freed.
  static int subdivided = 0;
  subdivided = 0;
  FreeCounter::reset();
  const std::string path = tempPath("own.rib");
  RiBegin(tok(path.c_str()));
  RiProcedural(stringBlock("a", "b"), bound, [](RtPointer, RtFloat detail) {
    ++subdivided;
    EXPECT_EQ(detail, RI_INFINITY);
    RiSides(1);
  }, FreeCounter::freeBlock);
  RiEnd();
  EXPECT_EQ(subdivided, 1);
  EXPECT_EQ(FreeCounter::calls(), 1);
  EXPECT_EQ(requestNames(readFile(path)), (std::vector<std::string>{"Sides"}));
}

TEST(RiContext, RecorderKeepsEveryCallWithItsArguments) {
  rihost::RiRecorder recorder;
  ASSERT_TRUE(rihost::beginRecording(recorder));
  RtBound bound = {-1, 1, 0, 2, -1, 1};
  RtPointer block = stringBlock("/bin/HrdRunProgram", "ThrongSession: /a/ 3 0 0 0.000 0.500 * ");
  RiProcedural(block, bound, RiProcRunProgram, FreeCounter::freeBlock);
  RtFloat p[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  RtInt counts[] = {3}, verts[] = {2, 1, 0};
  RiPointsPolygons(1, counts, verts, tok("P"), p, RI_NULL);
  RiEnd();
  ASSERT_EQ(recorder.names(), (std::vector<std::string>{"Procedural", "PointsPolygons"}));
  const rihost::RibRequest& proc = recorder.calls()[0];
  EXPECT_EQ(proc.args[0], rihost::RibValue::text("RunProgram"));
  EXPECT_EQ(proc.args[1].strings,
            (std::vector<std::string>{"/bin/HrdRunProgram", "ThrongSession: /a/ 3 0 0 0.000 0.500 * "}));
  EXPECT_EQ(proc.args[2].floats, (std::vector<float>{-1, 1, 0, 2, -1, 1}));
  const rihost::RibRequest& mesh = recorder.calls()[1];
  EXPECT_EQ(mesh.args[1].ints, (std::vector<int>{2, 1, 0}));
  ASSERT_NE(mesh.param("P"), nullptr);
  EXPECT_EQ(mesh.param("P")->value.floats, std::vector<float>(p, p + 9));
}

TEST(RiContext, ParametersNeedADeclaration) {
  rihost::RiRecorder recorder;
  rihost::ErrorCapture errors;
  ASSERT_TRUE(rihost::beginRecording(recorder));
  RtFloat opacity = 0.5f;
  RtString map = tok("skin.tex");
  RtInt on = 1;
  // "opacity" is nobody's standard parameter: left out until declared.
  RiSurface(tok("HrdTxtPlastic"), tok("opacity"), &opacity, tok("Kd"), &opacity, RI_NULL);
  RiDeclare(tok("opacity"), tok("float"));
  RiDeclare(tok("mapname"), tok("string"));
  RiSurface(tok("HrdTxtPlastic"), tok("opacity"), &opacity, tok("mapname"), &map, RI_NULL);
  // Inline declarations and the scoped standard ones of attributes need nothing declared.
  RiAttribute(tok("visibility"), tok("int transmission"), &on, tok("trace"), &on, RI_NULL);
  RiEnd();
  ASSERT_EQ(errors.errors().size(), 1u);
  EXPECT_EQ(errors.errors()[0].code, RIE_BADTOKEN);
  EXPECT_EQ(errors.errors()[0].message, "RiSurface: parameter \"opacity\" is not declared; it is left out");
  const auto surfaces = recorder.named("Surface");
  ASSERT_EQ(surfaces.size(), 2u);
  EXPECT_EQ(surfaces[0]->params.size(), 1u);
  EXPECT_EQ(surfaces[1]->param("mapname")->value.strings, std::vector<std::string>{"skin.tex"});
  const rihost::RibRequest& attribute = *recorder.named("Attribute")[0];
  EXPECT_EQ(attribute.param("transmission")->value.ints, std::vector<int>{1});
  EXPECT_EQ(attribute.param("trace")->value.ints, std::vector<int>{1});
}

TEST(RiContext, AMotionBlockWithTheWrongCountIsReported) {
  rihost::RiRecorder recorder;
  rihost::ErrorCapture errors;
  ASSERT_TRUE(rihost::beginRecording(recorder));
  RtMatrix m = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  RiMotionBegin(2, 0.0, 0.5);
  RiTransform(m);
  RiMotionEnd();
  RiEnd();
  ASSERT_EQ(errors.errors().size(), 1u);
  EXPECT_EQ(errors.errors()[0].code, RIE_BADMOTION);
  EXPECT_EQ(errors.errors()[0].severity, RIE_WARNING);
}

TEST(RiContext, InProcessRendersAppendToTheRenderLog) {
  const std::string log = tempPath("render.log");
  rihost::setRenderLogPath(log);
  for (int frame = 1; frame <= 2; ++frame) {
    RiBegin(RI_NULL);
    RiFrameBegin(frame);
    RiFrameEnd();
    RiEnd();
  }
  rihost::setRenderLogPath("");
  EXPECT_EQ(readFile(log),
            "##RenderMan RIB\nversion 3.04\nFrameBegin 1\nFrameEnd\n##RenderMan RIB\nversion 3.04\nFrameBegin 2\nFrameEnd\n");

  // Without a path set, the environment names the log.
  const std::string fromEnvironment = tempPath("env.log");
  setenv("THRONG_RI_RENDER_LOG", fromEnvironment.c_str(), 1);
  RiBegin(RI_NULL);
  RiSides(1);
  RiEnd();
  unsetenv("THRONG_RI_RENDER_LOG");
  EXPECT_EQ(readFile(fromEnvironment), "##RenderMan RIB\nversion 3.04\nSides 1\n");
}

TEST(RiContext, ThreadContextsKeepEachThreadsCallsApart) {
  const std::string path = tempPath("main.rib");
  RiBegin(tok(path.c_str()));
  RiWorldBegin();
  constexpr int kThreads = 8;
  std::vector<rihost::RiRecorder> recorders(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &recorders] {
      rihost::ThreadContextScope scope(recorders[t]);
      for (int i = 0; i < 200; ++i) {
        RiAttributeBegin();
        RiSides(t);
        RiAttributeEnd();
      }
      RtBound bound = {0, 1, 0, 1, 0, 1};
      RiProcedural(stringBlock("lib", "args"), bound, RiProcDynamicLoad, FreeCounter::freeBlock);
      // The scope's end closes this and frees the data.
      RiAttributeBegin();
    });
  }
  for (std::thread& t : threads) t.join();
  RiWorldEnd();
  RiEnd();
  for (int t = 0; t < kThreads; ++t) {
    const std::vector<rihost::RibRequest>& calls = recorders[t].calls();
    ASSERT_EQ(calls.size(), 603u);
    for (std::size_t i = 0; i < 600; i += 3) EXPECT_EQ(calls[i + 1].args[0].ints[0], t);
    EXPECT_EQ(calls[601].name, "AttributeBegin");
    EXPECT_EQ(calls[602].name, "AttributeEnd");
  }
  EXPECT_EQ(requestNames(readFile(path)), (std::vector<std::string>{"WorldBegin", "WorldEnd"}));
}

}  // namespace
