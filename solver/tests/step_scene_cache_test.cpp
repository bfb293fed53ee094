// The kept walk's agent lists lent to a step's context: the step reads the walk's own lists,
// gives them back, and never keeps lists of a walk that has been replaced.

#include "solver/StepSceneCache.h"

#include <maya/MFnDagNode.h>

#include <mayahost/Scene.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using throng::StepNodes;
using throng::StepSceneCache;

class LentAgents : public ::testing::Test {
 protected:
  void SetUp() override { mhost::Scene::current().newScene(); }
  void TearDown() override { mhost::Scene::current().newScene(); }

  // A walk of `count` agents: each a transform with an agent-like child.
  void walk(StepSceneCache* cache, int count) {
    cache->scene.agents.clear();
    cache->places.transforms.clear();
    for (int i = 0; i < count; ++i) {
      const MObject transform = MFnDagNode().create("transform", ("t" + std::to_string(made_)).c_str());
      const MObject agent = MFnDagNode().create("transform", ("a" + std::to_string(made_++)).c_str(), transform);
      cache->scene.agents.append(agent);
      cache->places.transforms.append(transform);
    }
    cache->forget();  // as the host's messages mark a walk stale before the next one
  }

  static bool same(const StepNodes& nodes, const MObjectArray& array) {
    if (nodes.length() != array.length()) return false;
    for (unsigned int i = 0; i < array.length(); ++i)
      if (!(nodes[i] == array[i])) return false;
    return true;
  }

  static void expectWalk(const StepSceneCache& cache, const StepNodes& nodes, const StepNodes& transforms) {
    EXPECT_TRUE(same(nodes, cache.scene.agents));
    EXPECT_TRUE(same(transforms, cache.places.transforms));
  }

  int made_ = 0;
};

TEST_F(LentAgents, AStepBorrowsTheWalksListsAndAStepWithinItGetsACopy) {
  StepSceneCache cache;
  walk(&cache, 3);
  StepNodes outerNodes, outerTransforms, innerNodes, innerTransforms;
  const StepSceneCache::Loan outer = cache.lendAgents(&outerNodes, &outerTransforms);
  EXPECT_TRUE(outer.lent);
  expectWalk(cache, outerNodes, outerTransforms);

  const StepSceneCache::Loan inner = cache.lendAgents(&innerNodes, &innerTransforms);
  EXPECT_FALSE(inner.lent);
  expectWalk(cache, innerNodes, innerTransforms);
  cache.returnAgents(inner, &innerNodes, &innerTransforms);
  expectWalk(cache, outerNodes, outerTransforms);  // the inner step's return leaves the outer's lists

  cache.returnAgents(outer, &outerNodes, &outerTransforms);
  EXPECT_EQ(outerNodes.length(), 0u);
  StepNodes nextNodes, nextTransforms;
  EXPECT_TRUE(cache.lendAgents(&nextNodes, &nextTransforms).lent);
  expectWalk(cache, nextNodes, nextTransforms);
}

TEST_F(LentAgents, ListsOfAWalkReplacedDuringTheLoanAreNotTakenBack) {
  StepSceneCache cache;
  walk(&cache, 3);
  StepNodes nodes, transforms;
  const StepSceneCache::Loan loan = cache.lendAgents(&nodes, &transforms);
  walk(&cache, 2);  // e.g. a script of the step made or deleted a node, and a step within it walked
  cache.returnAgents(loan, &nodes, &transforms);
  EXPECT_EQ(nodes.length(), 3u);  // the old lists stay with the step that had them

  StepNodes next, nextTransforms;
  EXPECT_TRUE(cache.lendAgents(&next, &nextTransforms).lent);
  expectWalk(cache, next, nextTransforms);
}

}  // namespace
