// Baking a rig into an action: HrdCreateActionCmd on a 40-joint rig whose joints are keyed on all
// three rotations (the root on its translation too), over a 48-frame playback range. Beside it, two
// plain loops that only sample the rig and write nothing: the literal form, which changes the
// current time before every bone of every frame, and the floor, one time change per frame.

#include "FortyJointRig.h"
#include "core/GlobalNode.h"
#include "motion/ActionAuthoringCmds.h"
#include "motion/ActionNode.h"
#include "plugin/PluginEntry.h"

#include <maya/MAnimControl.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnAnimCurve.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <maya/MTransformationMatrix.h>
#include <mayahost/Host.h>
#include <mayahost/Scene.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kFrames = 48;

void key(const MObject& node, const char* attribute, double start, double end) {
  MFnAnimCurve curve;
  curve.create(MFnDependencyNode(node).findPlug(attribute, false));
  curve.addKey(MTime(1, MTime::kFilm), start, MFnAnimCurve::kTangentLinear, MFnAnimCurve::kTangentLinear);
  curve.addKey(MTime(kFrames, MTime::kFilm), end, MFnAnimCurve::kTangentLinear, MFnAnimCurve::kTangentLinear);
}

class Scene {
 public:
  Scene() {
    mhost::Scene::current().newScene();
    plugin_ = mhost::makeInProcessPlugin("actionBakeBench");
    MFnPlugin fn(plugin_);
    fn.registerNode(throng::HrdGlobal::typeName, throng::HrdGlobal::id, throng::HrdGlobal::creator,
                    throng::HrdGlobal::initialize);
    fn.registerTransform(throng::HrdAction::typeName, throng::HrdAction::id, throng::HrdAction::creator,
                         throng::HrdAction::initialize, throng::HrdNodeMatrix::creator, throng::HrdNodeMatrix::id);
    fn.registerCommand(throng::HrdCreateActionCmd::kName, throng::HrdCreateActionCmd::creator);
    MAnimControl::setMinMaxTime(MTime(1, MTime::kFilm), MTime(kFrames, MTime::kFilm));

    top_ = MFnDagNode().create("transform", "Setup_bench");
    const MObject root = benchrig::buildFortyJointRig(top_, [this](const MObject& parent) {
      const MObject made =
          MFnDagNode().create("joint", MString(("j" + std::to_string(joints_.size())).c_str()), parent);
      MFnDependencyNode(made).findPlug("translateY", false).setValue(1.0);
      const double turn = 0.01 * static_cast<double>(joints_.size());
      for (const char* axis : {"rotateX", "rotateY", "rotateZ"}) key(made, axis, -turn, turn);
      joints_.push_back(made);
      return made;
    });
    key(root, "translateZ", 0.0, 50.0);
    MSelectionList list;
    list.add(top_);
    MGlobal::setActiveSelectionList(list);
  }
  ~Scene() {
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(plugin_);
  }
  const std::vector<MObject>& joints() const { return joints_; }

 private:
  MObject plugin_;
  MObject top_;
  std::vector<MObject> joints_;
};

// What the bake reads of one bone: the root's world matrix, the others' local matrix, translate
// and scale, each decomposed.
double sample(const MObject& joint, bool root) {
  MFnDependencyNode fn(joint);
  const MPlug matrix =
      root ? fn.findPlug("worldMatrix", false).elementByLogicalIndex(0) : fn.findPlug("matrix", false);
  const MTransformationMatrix decomposed(MFnMatrixData(matrix.asMObject()).matrix());
  const MEulerRotation r = decomposed.eulerRotation();
  double sum = r.x + r.y + r.z;
  if (!root) {
    for (const char* name : {"translateX", "translateY", "translateZ", "scaleX", "scaleY", "scaleZ"})
      sum += fn.findPlug(name, false).asFloat();
  }
  return sum;
}

void BM_BakeCommand(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    MString made;
    MGlobal::executeCommand(throng::HrdCreateActionCmd::kName, made);
    state.PauseTiming();
    MGlobal::executeCommand("delete " + made);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BakeCommand)->Unit(benchmark::kMillisecond);

void BM_SampleAfterATimeChangePerBone(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    double sum = 0.0;
    for (int f = 1; f <= kFrames; ++f) {
      for (size_t b = 0; b < scene.joints().size(); ++b) {
        MAnimControl::setCurrentTime(MTime(f, MTime::kFilm));
        sum += sample(scene.joints()[b], b == 0);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_SampleAfterATimeChangePerBone)->Unit(benchmark::kMillisecond);

void BM_SampleAfterATimeChangePerFrame(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    double sum = 0.0;
    for (int f = 1; f <= kFrames; ++f) {
      MAnimControl::setCurrentTime(MTime(f, MTime::kFilm));
      for (size_t b = 0; b < scene.joints().size(); ++b) sum += sample(scene.joints()[b], b == 0);
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_SampleAfterATimeChangePerFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
