// Drawing a crowd: one frame of the host's view with 1,000, 10,000, 30,000 and 100,000 agent
// locators of 31 bones each (a box for every bone), wireframe and shaded, beside a plain OpenGL
// loop that draws the same boxes from matrices worked out beforehand with freeglut's cubes. The
// agents leave themselves for the end of the refresh, which works out their boxes in the host's
// pool and draws the crowd from vertex buffers in a few calls, leaving out the boxes outside the
// view (the square crowd fills the view's width, so its first and last rows lie above and below
// the view: about a sixth of the boxes); for comparison they draw them again from a buffer an agent,
// and the immediate way (one matrix and cube a box, as a selected agent draws). Each size is
// built once and its runs follow one another; three repetitions give the spread.
//
// Budget: a wireframe frame within 2.5 times the plain loop (release build, llvmpipe);
// docs/benchmarks.md records the figures.

#include "agent/AgentDraw.h"
#include "agent/AgentNode.h"
#include "agent/BoneTransforms.h"

#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MPlug.h>
#include <maya/MUiMessage.h>
#include <mayahost/GlContext.h>
#include <mayahost/Host.h>
#include <mayahost/Scene.h>
#include <mayahost/Viewport.h>

#include <benchmark/benchmark.h>

#include <GL/freeglut.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

using namespace throng;

constexpr double kSpacing = 3.0;

// A root with five chains of six bones (spine and head, two arms, two legs). Every bone draws:
// the root, the chains' bones with children, and each chain's last bone, which asks for its end
// bone.
void buildCrowdSkeleton(AgentSkeleton* skeleton) {
  auto bone = [](const char* name, float x, float y) {
    auto b = std::make_unique<BoneNode>();
    b->name = name;
    b->translate[0] = b->restTranslate[0] = x;
    b->translate[1] = b->restTranslate[1] = y;
    b->rotate[2] = b->restRotate[2] = 5.0f;
    for (float& s : b->shapeScale) s = 0.3f;
    return b;
  };
  skeleton->root = bone("pelvis", 0.0f, 1.0f);
  const float directions[5][2] = {{0, 0.25f}, {0.2f, 0.1f}, {-0.2f, 0.1f}, {0.1f, -0.2f}, {-0.1f, -0.2f}};
  for (const auto& d : directions) {
    BoneNode* parent = skeleton->root.get();
    BoneNode** slot = &parent->firstChild;
    while (*slot != nullptr) slot = &(*slot)->nextSibling;
    for (int j = 0; j < 6; ++j) {
      auto b = bone("chain", d[0], d[1]);
      b->endBoneDraw = j == 5 ? 1 : 0;
      BoneNode* raw = b.get();
      *slot = raw;
      slot = &raw->firstChild;
      skeleton->bones.push_back(std::move(b));
    }
  }
}

// The crowd on a grid as square as the count allows, seen from above by an orthographic camera
// whose view spans the grid's width (the 4:3 view cuts off its first and last rows).
struct Crowd {
  int count = 0;
  std::vector<MDagPath> agents;

  explicit Crowd(int agentCount) : count(agentCount) {
    std::string error;
    if (!mhost::makeGlContextCurrent(&error)) return;
    static const MObject plugin = [] {
      MObject made = mhost::makeInProcessPlugin("agentDrawBench");
      MFnPlugin fn(made, "bench", "1", "Any");
      fn.registerNode(HrdAgent::kTypeName, HrdAgent::kTypeId, HrdAgent::creator, HrdAgent::initialize,
                      MPxNode::kLocatorNode);
      return made;
    }();
    mhost::Scene::current().newScene();
    const int agentsPerRow = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    const int agentRows = (count + agentsPerRow - 1) / agentsPerRow;
    agents.reserve(static_cast<size_t>(count));
    for (int row = 0; row < agentRows; ++row) {
      for (int column = 0; column < agentsPerRow && static_cast<int>(agents.size()) < count; ++column) {
        const MObject transform = MFnDagNode().create(HrdAgent::kTypeName, "agentShape");
        MFnDependencyNode(transform).findPlug("translateX", false).setValue(column * kSpacing);
        MFnDependencyNode(transform).findPlug("translateZ", false).setValue(row * kSpacing);
        MFnDependencyNode(transform).findPlug("rotateY", false).setValue(0.1 * (row + column));
        const MObject shape = MFnDagNode(transform).child(0);
        auto* agent = static_cast<HrdAgent*>(MFnDependencyNode(shape).userNode());
        buildCrowdSkeleton(&agent->skeleton());
        MDagPath path;
        MDagPath::getAPathTo(shape, path);
        agents.push_back(path);
      }
    }
    mhost::ViewCamera camera;
    camera.orthographic = true;
    camera.orthographicWidth = agentsPerRow * kSpacing + 4.0;
    camera.filmFit = 1;
    camera.worldMatrix = MEulerRotation(-M_PI / 2, 0.0, 0.0).asMatrix();
    camera.worldMatrix(3, 0) = (agentsPerRow - 1) * kSpacing / 2;
    camera.worldMatrix(3, 1) = 100.0;
    camera.worldMatrix(3, 2) = (agentRows - 1) * kSpacing / 2;
    mhost::setViewCamera(camera);
  }

  // Every drawn box's matrix in world space, as the agents' drawing composes it.
  std::vector<MMatrix> boxMatrices() const {
    std::vector<MMatrix> boxes;
    for (const MDagPath& path : agents) {
      const auto* agent = static_cast<const HrdAgent*>(MFnDependencyNode(path.node()).userNode());
      const MMatrix world = path.inclusiveMatrix();
      const AgentSkeleton& skeleton = agent->skeleton();
      forEachBoneDepthFirst(skeleton.root.get(), agentBaseTransform(MMatrix::identity, 1.0f),
                            skeletonVisitBudget(skeleton),
                            [&](const BoneNode& bone, const MTransformationMatrix& parent, MTransformationMatrix* frame) {
                              composeBone(bone, parent, nullptr, frame);
                              MTransformationMatrix shape(*frame);
                              const double scale[3] = {bone.shapeScale[0], bone.shapeScale[1], bone.shapeScale[2]};
                              shape.addScale(scale, MSpace::kPreTransform);
                              boxes.push_back(shape.asMatrix() * world);
                              return true;
                            });
    }
    return boxes;
  }
};

// The crowd of `count` agents, built when a benchmark first asks for that size (the one before
// goes with its scene).
Crowd& crowd(int count) {
  static std::unique_ptr<Crowd> made;
  if (!made || made->count != count) {
    made.reset();
    made = std::make_unique<Crowd>(count);
  }
  return *made;
}

// The page faults the process has taken so far (those served without reading a file).
double minorPageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_minflt);
}

// Where a refresh's time goes: from its start to the end of the locators' draws (the agents'
// own work, OpenGL finished), and the crowd's draw at its end (OpenGL finished). Callbacks run in
// the order they were added: the first post-render one is added before the agents add theirs,
// the second after.
struct FrameSplit {
  using Clock = std::chrono::steady_clock;
  Clock::time_point start, locatorsDone;
  double locatorSeconds = 0.0, crowdSeconds = 0.0;
  MCallbackId ids[3] = {0, 0, 0};

  static void started(const MString&, void* self) { static_cast<FrameSplit*>(self)->start = Clock::now(); }
  static void locatorsDrawn(const MString&, void* self) {
    auto* split = static_cast<FrameSplit*>(self);
    glFinish();
    split->locatorsDone = Clock::now();
    split->locatorSeconds += std::chrono::duration<double>(split->locatorsDone - split->start).count();
  }
  static void crowdDrawn(const MString&, void* self) {
    auto* split = static_cast<FrameSplit*>(self);
    glFinish();
    split->crowdSeconds += std::chrono::duration<double>(Clock::now() - split->locatorsDone).count();
  }
};

void drawAgents(benchmark::State& state, M3dView::DisplayStyle style, BoneBoxDrawing drawing) {
  Crowd& scene = crowd(static_cast<int>(state.range(0)));
  setBoneBoxDrawing(drawing);
  if (scene.agents.empty()) {
    state.SkipWithError("no OpenGL");
    return;
  }
  M3dView view = M3dView::active3dView();
  view.setDisplayStyle(style);
  FrameSplit split;
  detachCrowdDrawFromViews();
  split.ids[0] = MUiMessage::add3dViewPreRenderMsgCallback(mhost::kViewPanelName, FrameSplit::started, &split);
  split.ids[1] = MUiMessage::add3dViewPostRenderMsgCallback(mhost::kViewPanelName, FrameSplit::locatorsDrawn, &split);
  // The crowd's callbacks after the first split (the agents' creation added them before); one refresh
  // before the timed ones.
  attachCrowdDrawToViews();
  if (!mhost::drawView()) state.SkipWithError("the view did not draw");
  split.ids[2] = MUiMessage::add3dViewPostRenderMsgCallback(mhost::kViewPanelName, FrameSplit::crowdDrawn, &split);
  split.locatorSeconds = split.crowdSeconds = 0.0;
  const double faultsBefore = minorPageFaults();
  for (auto _ : state) {
    if (!mhost::drawView()) state.SkipWithError("the view did not draw");
  }
  const double faults = minorPageFaults() - faultsBefore;
  for (const MCallbackId id : split.ids) MMessage::removeCallback(id);
  const double frames = static_cast<double>(state.iterations());
  state.counters["agents"] = static_cast<double>(scene.agents.size());
  state.counters["gathered"] = lastCrowdDrawCounts().agents;
  state.counters["calls"] = lastCrowdDrawCounts().drawCalls;
  state.counters["boxes"] = lastCrowdDrawCounts().boxes;
  state.counters["outside"] = lastCrowdDrawCounts().boxesOutside;
  state.counters["locators_ms"] = split.locatorSeconds * 1000.0 / frames;
  state.counters["crowd_ms"] = split.crowdSeconds * 1000.0 / frames;
  // Memory the frames took from the system anew, pages a frame (the driver's frame memory given
  // back and taken again shows here).
  state.counters["faults"] = faults / frames;
  setBoneBoxDrawing(BoneBoxDrawing::kCrowdBuffer);
}

// The same boxes by a plain loop: projection and camera as the host loads them, a clear, then per
// box its matrix and a freeglut cube.
void drawPlainLoop(benchmark::State& state, bool shaded) {
  Crowd& scene = crowd(static_cast<int>(state.range(0)));
  if (scene.agents.empty()) {
    state.SkipWithError("no OpenGL");
    return;
  }
  const std::vector<MMatrix> boxes = scene.boxMatrices();
  const mhost::ViewCamera camera = mhost::viewCamera();
  const MMatrix projection = mhost::cameraProjection(camera, 640, 480);
  const MMatrix worldToCamera = camera.worldMatrix.inverse();
  for (auto _ : state) {
    mhost::bindOffscreenTarget(640, 480);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glEnable(GL_DEPTH_TEST);
    glClearColor(0.36f, 0.36f, 0.36f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(&projection.matrix[0][0]);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(&worldToCamera.matrix[0][0]);
    if (shaded) {
      glEnable(GL_LIGHTING);
      glEnable(GL_LIGHT0);
      glEnable(GL_NORMALIZE);
    }
    glColor3f(1.0f, 0.7f, 0.7f);
    for (const MMatrix& box : boxes) {
      glPushMatrix();
      glMultMatrixd(&box.matrix[0][0]);
      if (shaded) {
        glutSolidCube(1.0);
      } else {
        glutWireCube(1.0);
      }
      glPopMatrix();
    }
    glPopAttrib();
    glFinish();
  }
  state.counters["boxes"] = static_cast<double>(boxes.size());
}

}  // namespace

// Per size, in this order: wireframe gathered into the crowd's buffer, a buffer an agent, the
// immediate way, the plain loop; then the same shaded but for the buffer an agent (which draws
// wire boxes only). Three repetitions each; fewer iterations for the larger crowds.
int main(int argc, char** argv) {
  for (const int64_t count : {1000, 10000, 30000, 100000}) {
    const int64_t iterations = count <= 1000 ? 5 : count <= 10000 ? 2 : 1;
    const auto add = [&](const char* name, auto draw) {
      benchmark::RegisterBenchmark(name, draw)
          ->Arg(count)
          ->Iterations(iterations)
          ->Repetitions(3)
          ->Unit(benchmark::kMillisecond);
    };
    add("BM_CrowdBufferWireframe",
        [](benchmark::State& s) { drawAgents(s, M3dView::kWireFrame, BoneBoxDrawing::kCrowdBuffer); });
    add("BM_AgentBuffersWireframe",
        [](benchmark::State& s) { drawAgents(s, M3dView::kWireFrame, BoneBoxDrawing::kAgentBuffers); });
    add("BM_ImmediateWireframe",
        [](benchmark::State& s) { drawAgents(s, M3dView::kWireFrame, BoneBoxDrawing::kImmediate); });
    add("BM_PlainLoopWireframe", [](benchmark::State& s) { drawPlainLoop(s, false); });
    add("BM_DrawCrowdShaded",
        [](benchmark::State& s) { drawAgents(s, M3dView::kGouraudShaded, BoneBoxDrawing::kCrowdBuffer); });
    add("BM_ImmediateShaded",
        [](benchmark::State& s) { drawAgents(s, M3dView::kGouraudShaded, BoneBoxDrawing::kImmediate); });
    add("BM_PlainLoopShaded", [](benchmark::State& s) { drawPlainLoop(s, true); });
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
