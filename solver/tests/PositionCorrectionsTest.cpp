// Zone repulsion against a real zone mesh and neighbour separation on real agents.

#include "solver/PositionCorrections.h"

#include "solver/tests/OutputFixture.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace outputtest {
namespace {

using namespace throng;

class PositionCorrections : public OutputTest {
 protected:
  // A flat 4 x 4 zone around `centre` with repel distance `repel`, in `space`.
  void addZone(const char* name, const MVector& centre, float repel, const MObject& space = MObject()) {
    mel(std::string("polyPlane -w 4 -h 4 -sx 1 -sy 1 -n ") + name + ";\n" + "setAttr " + name +
        ".translate " + std::to_string(centre.x) + " " + std::to_string(centre.y) + " " +
        std::to_string(centre.z) + ";\n");
    sensorfixture::appendZone(&context, named(std::string(name) + "Shape"), 1, space);
    context.zoneRepelDistances.append(repel);
  }
};

TEST_F(PositionCorrections, AgentsCloserThanTheRepelDistanceArePushedOutOnTheGround) {
  addZone("zone", MVector(10, 0, 0), 2.0f);
  struct Case {
    MVector at;
    MVector expected;
    const char* what;
  };
  const Case cases[] = {
      {MVector(13, 7, 1), MVector(14, 7, 1), "one unit off the edge: out to two, height kept"},
      {MVector(10, 0, -3.5), MVector(10, 0, -4), "half a unit off the far edge"},
      {MVector(12.003, 0, 0), MVector(12.003, 0, 0), "on the mesh: no direction"},
      {MVector(14.5, 0, 0), MVector(14.5, 0, 0), "beyond the distance"},
      {MVector(10, 0, 0), MVector(10, 0, 0), "inside the zone"},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    SCOPED_TRACE(cases[i].what);
    const size_t j = addAgent("agent" + std::to_string(i), cases[i].at);
    repelFromZones(&context, j);
    EXPECT_TRUE(translation(j).isEquivalent(cases[i].expected, 1e-4))
        << translation(j).x << " " << translation(j).y << " " << translation(j).z;
  }
}

TEST_F(PositionCorrections, WeakZonesOtherSpacesAndDynamicAgentsAreLeftAlone) {
  addZone("weak", MVector(0, 0, 0), 0.05f);
  const MObject space = MFnDagNode().create("transform", "space");
  addZone("walled", MVector(20, 0, 0), 2.0f, space);
  const size_t weak = addAgent("nearWeak", MVector(2.03, 0, 0));
  const size_t outside = addAgent("outsideTheSpace", MVector(23, 0, 0));
  const size_t dynamic = addAgent("dynamic", MVector(23, 0, 0));
  context.agentSpaces[static_cast<unsigned>(dynamic)] = space;
  context.agentDynamic[static_cast<unsigned>(dynamic)] = 1;
  for (size_t j : {weak, outside, dynamic}) repelFromZones(&context, j);
  EXPECT_TRUE(translation(weak).isEquivalent(MVector(2.03, 0, 0)));
  EXPECT_TRUE(translation(outside).isEquivalent(MVector(23, 0, 0)));
  EXPECT_TRUE(translation(dynamic).isEquivalent(MVector(23, 0, 0)));
  // The same agent inside the space is pushed.
  context.agentDynamic[static_cast<unsigned>(dynamic)] = 0;
  repelFromZones(&context, dynamic);
  EXPECT_TRUE(translation(dynamic).isEquivalent(MVector(24, 0, 0), 1e-4));
}

class NeighbourSeparation : public OutputTest {
 protected:
  void separate(float strength, float range, std::vector<float> scales = {}, bool onGround = false,
                const NeighbourParallelRun& run = NeighbourParallelRun()) {
    for (unsigned i = 0; i < context.agentSoundRanges.length(); ++i) context.agentSoundRanges[i] = range;
    ASSERT_TRUE(sensorfixture::buildNeighbourLists(&context, 3 * range));
    if (scales.empty()) scales.assign(context.agentNodes.length(), 1.0f);
    pushApartNeighbours(&context, strength, scales, onGround, run);
  }
};

TEST_F(NeighbourSeparation, AgentsCloserThanTheirRangeArePushedApartByTheOverlap) {
  const size_t left = addAgent("left", MVector(0, 0, 0));
  const size_t right = addAgent("right", MVector(1, 0, 0));
  const size_t far = addAgent("far", MVector(10, 0, 0));
  separate(0.5f, 3.0f);
  // (3 - 1) x 0.5 each, away from the other; the third stands beyond the range.
  EXPECT_TRUE(translation(left).isEquivalent(MVector(-1, 0, 0), 1e-5)) << translation(left).x;
  EXPECT_TRUE(translation(right).isEquivalent(MVector(2, 0, 0), 1e-5)) << translation(right).x;
  EXPECT_TRUE(translation(far).isEquivalent(MVector(10, 0, 0)));
}

TEST_F(NeighbourSeparation, OnTheGroundHeightsAreLeftOut) {
  // One unit apart across, a hundredth apart in height (the noise of a walked crowd).
  const size_t low = addAgent("low", MVector(0, 0, 0));
  const size_t high = addAgent("high", MVector(1, 0.01, 0));
  separate(0.5f, 3.0f, {}, true);
  EXPECT_TRUE(translation(low).isEquivalent(MVector(-1, 0, 0), 1e-5)) << translation(low).y;
  EXPECT_TRUE(translation(high).isEquivalent(MVector(2, 0.01, 0), 1e-5)) << translation(high).y;
  // In space the same pair moves apart in height as well.
  separate(0.5f, 3.0f);
  EXPECT_LT(translation(low).y, 0.0);
  EXPECT_GT(translation(high).y, 0.01);
}

TEST_F(NeighbourSeparation, APushBackwardsLosesItsBackwardPart) {
  // Both face +z. The rear agent is pushed backwards (lost) and to the side (kept); the front one
  // straight on.
  const size_t rear = addAgent("rear", MVector(0, 0, 0));
  const size_t front = addAgent("front", MVector(0.6, 0, 0.8));
  separate(1.0f, 2.0f);
  EXPECT_TRUE(translation(rear).isEquivalent(MVector(-0.6, 0, 0), 1e-5))
      << translation(rear).x << " " << translation(rear).z;
  EXPECT_TRUE(translation(front).isEquivalent(MVector(1.2, 0, 1.6), 1e-5));
}

TEST_F(NeighbourSeparation, TheScaleWidensTheRangeAndCoincidentAgentsStayFinite) {
  const size_t a = addAgent("a", MVector(0, 0, 0));
  const size_t b = addAgent("b", MVector(0, 0, 0));
  const size_t c = addAgent("c", MVector(-3, 0, 0));
  separate(1.0f, 2.0f, {2.0f, 1.0f, 1.0f});
  // a and b stand on each other: no direction and no push between them. a reaches c at range 4.
  for (size_t j : {a, b, c}) {
    const MVector t = translation(j);
    EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z)) << j;
  }
  EXPECT_TRUE(translation(a).isEquivalent(MVector(1, 0, 0), 1e-5)) << translation(a).x;
  EXPECT_TRUE(translation(b).isEquivalent(MVector(0, 0, 0)));
  EXPECT_TRUE(translation(c).isEquivalent(MVector(-3, 0, 0)));
}

// The pushes worked out in tasks, here run last to first, move every agent as one loop does, bit for
// bit: each task has its own run of agents, and the transforms move in agent order afterwards.
TEST_F(NeighbourSeparation, PushesWorkedOutInTasksMoveTheAgentsAsOneLoopDoes) {
  constexpr int kSide = 5;
  std::vector<size_t> crowd;
  for (int k = 0; k < kSide * kSide; ++k)
    crowd.push_back(addAgent("a" + std::to_string(k), MVector(0.7 * (k % kSide) + 0.01 * k, 0.02 * k, 0.9 * (k / kSide)), 17.0 * k));
  std::vector<MVector> starts;
  for (size_t j : crowd) starts.push_back(translation(j));
  std::vector<size_t> order;
  const NeighbourParallelRun backwards = [&order](size_t count, const std::function<void(size_t)>& body) {
    for (size_t t = count; t-- > 0;) {
      order.push_back(t);
      body(t);
    }
  };
  std::vector<MVector> inTasks, inOneLoop;
  separate(0.5f, 1.5f, {}, false, backwards);
  for (size_t j : crowd) inTasks.push_back(translation(j));
  for (size_t k = 0; k < crowd.size(); ++k)
    MFnTransform(transform(crowd[k])).setTranslation(starts[k], MSpace::kTransform);
  separate(0.5f, 1.5f);
  for (size_t j : crowd) inOneLoop.push_back(translation(j));
  EXPECT_GT(order.size(), 1u);
  for (size_t k = 0; k < crowd.size(); ++k) {
    EXPECT_EQ(std::memcmp(&inTasks[k], &inOneLoop[k], sizeof(MVector)), 0) << k;
    EXPECT_FALSE(inOneLoop[k].isEquivalent(starts[k])) << k << " was pushed";
  }
}

}  // namespace
}  // namespace outputtest
