// Nodes and their parameters: every type reads back, strings live with their node, wrong use is
// reported and writes nothing, and nodes can be made from many threads at once.
#include <ai.h>
#include <aihost/Universe.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>

namespace {

class AiNodes : public testing::Test {
 protected:
  void SetUp() override { AiBegin(); }
  void TearDown() override { AiEnd(); }
};

TEST_F(AiNodes, ParametersOfEveryTypeReadBack) {
  AtNode* node = AiNode("procedural");
  ASSERT_NE(node, nullptr);
  struct Case {
    const char* declaration;
    void (*set)(AtNode*, const char*);
    void (*check)(const AtNode*, const char*);
  };
  const Case cases[] = {
      {"constant BYTE", [](AtNode* n, const char* p) { AiNodeSetByte(n, p, 200); },
       [](const AtNode* n, const char* p) { EXPECT_EQ(AiNodeGetByte(n, p), 200); }},
      {"constant INT", [](AtNode* n, const char* p) { AiNodeSetInt(n, p, -7); },
       [](const AtNode* n, const char* p) { EXPECT_EQ(AiNodeGetInt(n, p), -7); }},
      {"constant UINT", [](AtNode* n, const char* p) { AiNodeSetUInt(n, p, 4000000000u); },
       [](const AtNode* n, const char* p) { EXPECT_EQ(AiNodeGetUInt(n, p), 4000000000u); }},
      {"constant BOOL", [](AtNode* n, const char* p) { AiNodeSetBool(n, p, true); },
       [](const AtNode* n, const char* p) { EXPECT_TRUE(AiNodeGetBool(n, p)); }},
      {"constant FLOAT", [](AtNode* n, const char* p) { AiNodeSetFlt(n, p, 0.5f); },
       [](const AtNode* n, const char* p) { EXPECT_EQ(AiNodeGetFlt(n, p), 0.5f); }},
      {"constant RGB", [](AtNode* n, const char* p) { AiNodeSetRGB(n, p, 1, 0.5f, 0.25f); },
       [](const AtNode* n, const char* p) {
         AtRGB c = AiNodeGetRGB(n, p);
         EXPECT_EQ(c.r, 1);
         EXPECT_EQ(c.g, 0.5f);
         EXPECT_EQ(c.b, 0.25f);
       }},
      {"constant VECTOR", [](AtNode* n, const char* p) { AiNodeSetVec(n, p, 0, -1, 2); },
       [](const AtNode* n, const char* p) { EXPECT_EQ(AiNodeGetVec(n, p).z, 2); }},
      {"constant POINT", [](AtNode* n, const char* p) { AiNodeSetPnt(n, p, 3, 4, 5); },
       [](const AtNode* n, const char* p) {
         AtPoint v = AiNodeGetPnt(n, p);
         EXPECT_EQ(v.x + v.y + v.z, 12);
       }},
      {"constant POINT2", [](AtNode* n, const char* p) { AiNodeSetPnt2(n, p, 0.25f, 0.75f); },
       [](const AtNode* n, const char* p) { EXPECT_EQ(AiNodeGetPnt2(n, p).y, 0.75f); }},
      {"constant STRING", [](AtNode* n, const char* p) { AiNodeSetStr(n, p, "/assets with blanks/ProcPrimAssets/"); },
       [](const AtNode* n, const char* p) { EXPECT_STREQ(AiNodeGetStr(n, p), "/assets with blanks/ProcPrimAssets/"); }},
  };
  aihost::MessageCapture messages;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.declaration);
    std::string name = std::string("G_") + c.declaration;
    for (char& ch : name)
      if (ch == ' ') ch = '_';
    ASSERT_TRUE(AiNodeDeclare(node, name.c_str(), c.declaration));
    c.set(node, name.c_str());
    c.check(node, name.c_str());
  }
  // The node type's own parameters.
  AiNodeSetStr(node, "name", "bodyShape0");
  AiNodeSetStr(node, "dso", "/procs/HrdArnoldDSO.dll");
  AiNodeSetPnt(node, "min", -1, 0, -1);
  AiNodeSetBool(node, "load_at_init", true);
  EXPECT_STREQ(AiNodeGetName(node), "bodyShape0");
  EXPECT_STREQ(AiNodeGetStr(node, "dso"), "/procs/HrdArnoldDSO.dll");
  EXPECT_EQ(AiNodeGetPnt(node, "min").x, -1);
  EXPECT_TRUE(AiNodeGetBool(node, "load_at_init"));
  EXPECT_STREQ(AiNodeEntryGetName(AiNodeGetNodeEntry(node)), "procedural");
  EXPECT_EQ(AiNodeLookUpByName("bodyShape0"), node);
  EXPECT_TRUE(messages.messages().empty());
}

TEST_F(AiNodes, AStringLivesAsLongAsItsNode) {
  AtNode* node = AiNode("polymesh");
  AiNodeSetStr(node, "name", "first");
  const char* first = AiNodeGetStr(node, "name");
  AiNodeSetStr(node, "name", "second");
  EXPECT_STREQ(first, "first");
  EXPECT_STREQ(AiNodeGetName(node), "second");
}

TEST_F(AiNodes, WrongUseIsReportedAndWritesNothing) {
  AtNode* node = AiNode("procedural");
  AiNodeDeclare(node, "G_agentID", "constant INT");
  AiNodeSetInt(node, "G_agentID", 3);
  struct Case {
    const char* what;
    void (*call)(AtNode*);
    const char* message;
  };
  const Case cases[] = {
      {"an unknown parameter", [](AtNode* n) { AiNodeSetInt(n, "G_nothing", 1); },
       "AiNodeSetInt: an unnamed node (procedural) has no parameter \"G_nothing\""},
      {"a setter of another type", [](AtNode* n) { AiNodeSetFlt(n, "G_agentID", 2.5f); },
       "AiNodeSetFlt: parameter \"G_agentID\" of an unnamed node (procedural) is INT, not FLOAT"},
      {"a getter of another type", [](AtNode* n) { EXPECT_STREQ(AiNodeGetStr(n, "G_agentID"), ""); },
       "AiNodeGetStr: parameter \"G_agentID\" of an unnamed node (procedural) is INT, not STRING"},
      {"a declaration twice", [](AtNode* n) { EXPECT_FALSE(AiNodeDeclare(n, "G_agentID", "constant INT")); },
       "AiNodeDeclare: an unnamed node (procedural) already has a parameter \"G_agentID\""},
      {"a declaration of no type", [](AtNode* n) { EXPECT_FALSE(AiNodeDeclare(n, "G_x", "constant WOBBLY")); },
       "AiNodeDeclare: \"constant WOBBLY\" declares no parameter \"G_x\""},
      {"an unknown node type", [](AtNode*) { EXPECT_EQ(AiNode("teapot"), nullptr); },
       "AiNode: there is no node type \"teapot\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    aihost::MessageCapture messages;
    c.call(node);
    ASSERT_EQ(messages.count(aihost::Severity::Error), 1u);
    EXPECT_EQ(messages.messages()[0].text, c.message);
    EXPECT_EQ(AiNodeGetInt(node, "G_agentID"), 3);
  }
}

TEST(AiSession, NodesNeedASessionThatOwnsThem) {
  aihost::MessageCapture messages;
  EXPECT_EQ(AiNode("polymesh"), nullptr);
  EXPECT_EQ(messages.count(aihost::Severity::Error, "no session is active"), 1u);
  AiBegin();
  AiNode("polymesh");
  AiNode("procedural");
  EXPECT_EQ(aihost::nodes().size(), 2u);
  AiEnd();
  EXPECT_TRUE(aihost::nodes().empty());
}

TEST_F(AiNodes, NodesCanBeMadeFromManyThreadsAtOnce) {
  constexpr int kThreads = 16, kEach = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) {
        AtNode* node = AiNode("polymesh");
        AiNodeSetStr(node, "name", ("n" + std::to_string(t) + "_" + std::to_string(i)).c_str());
        AtArray* a = AiArrayAllocate(3, 1, AI_TYPE_UINT);
        AiArraySetUInt(a, 2, static_cast<AtUInt32>(i));
        AiNodeSetArray(node, "vidxs", a);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  std::vector<AtNode*> made = aihost::nodes();
  ASSERT_EQ(made.size(), static_cast<std::size_t>(kThreads * kEach));
  std::set<std::string> names;
  for (AtNode* n : made) names.insert(AiNodeGetName(n));
  EXPECT_EQ(names.size(), made.size());
  EXPECT_EQ(AiArrayGetUInt(AiNodeGetArray(AiNodeLookUpByName("n7_499"), "vidxs"), 2), 499u);
}

}  // namespace
