// Arrays: keys in order, checked setters, a point written into a vector array, arrays on nodes,
// and the text dump of a node.
#include <ai.h>
#include <aihost/Ass.h>
#include <aihost/Universe.h>

#include <gtest/gtest.h>

namespace {

class AiArrays : public testing::Test {
 protected:
  void SetUp() override { AiBegin(); }
  void TearDown() override { AiEnd(); }
};

TEST_F(AiArrays, TwoKeysKeepTheirOrder) {
  AtArray* a = AiArrayAllocate(3, 2, AI_TYPE_POINT);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->nelements, 3u);
  EXPECT_EQ(a->nkeys, 2);
  EXPECT_EQ(a->type, AI_TYPE_POINT);
  for (AtUInt32 i = 0; i < 6; ++i) EXPECT_TRUE(AiArraySetPnt(a, i, (AtPoint{static_cast<float>(i), 0, 0})));
  AtNode* mesh = AiNode("polymesh");
  AiNodeSetStr(mesh, "name", "geom12");
  AiNodeSetArray(mesh, "vlist", a);
  const AtArray* held = AiNodeGetArray(mesh, "vlist");
  ASSERT_EQ(held, a);
  // Key 0 holds elements 0 to 2, key 1 elements 3 to 5.
  for (AtUInt32 i = 0; i < 6; ++i) EXPECT_EQ(AiArrayGetPnt(held, i).x, static_cast<float>(i));
  EXPECT_EQ(aihost::dumpNode(mesh),
            "polymesh \"geom12\"\n"
            " name STRING \"geom12\"\n"
            " vlist ARRAY POINT 3 elements 2 keys\n"
            "  key 0: 0 0 0, 1 0 0, 2 0 0\n"
            "  key 1: 3 0 0, 4 0 0, 5 0 0\n");
}

TEST_F(AiArrays, EveryElementTypeReadsBack) {
  AtArray* u = AiArrayAllocate(2, 1, AI_TYPE_UINT);
  AtArray* p2 = AiArrayAllocate(2, 1, AI_TYPE_POINT2);
  AtArray* v = AiArrayAllocate(2, 1, AI_TYPE_VECTOR);
  AtArray* f = AiArrayAllocate(2, 1, AI_TYPE_FLOAT);
  AtArray* s = AiArrayAllocate(2, 1, AI_TYPE_STRING);
  AtArray* b = AiArrayAllocate(2, 1, AI_TYPE_BOOLEAN);
  AtArray* i = AiArrayAllocate(2, 1, AI_TYPE_INT);
  AiArraySetUInt(u, 1, 7u);
  AiArraySetPnt2(p2, 1, (AtPoint2{0.25f, 0.5f}));
  AiArraySetVec(v, 1, (AtVector{0, 1, 0}));
  AiArraySetFlt(f, 1, -2.5f);
  AiArraySetStr(s, 1, "skin");
  AiArraySetBool(b, 1, true);
  AiArraySetInt(i, 1, -3);
  EXPECT_EQ(AiArrayGetUInt(u, 1), 7u);
  EXPECT_EQ(AiArrayGetUInt(u, 0), 0u);
  EXPECT_EQ(AiArrayGetPnt2(p2, 1).y, 0.5f);
  EXPECT_EQ(AiArrayGetVec(v, 1).y, 1);
  EXPECT_EQ(AiArrayGetFlt(f, 1), -2.5f);
  EXPECT_STREQ(AiArrayGetStr(s, 1), "skin");
  EXPECT_STREQ(AiArrayGetStr(s, 0), "");
  EXPECT_TRUE(AiArrayGetBool(b, 1));
  EXPECT_EQ(AiArrayGetInt(i, 1), -3);
  AtArray* copy = AiArrayCopy(s);
  AiArrayDestroy(s);
  EXPECT_STREQ(AiArrayGetStr(copy, 1), "skin");
  for (AtArray* a : {u, p2, v, f, b, i, copy}) AiArrayDestroy(a);
}

TEST_F(AiArrays, APointIntoAVectorArrayIsTakenWithOneWarning) {
  aihost::MessageCapture messages;
  AtArray* normals = AiArrayAllocate(2, 2, AI_TYPE_VECTOR);
  for (AtUInt32 k = 0; k < 4; ++k) EXPECT_TRUE(AiArraySetPnt(normals, k, (AtPoint{0, 0, static_cast<float>(k)})));
  EXPECT_EQ(AiArrayGetVec(normals, 3).z, 3);
  EXPECT_EQ(messages.count(aihost::Severity::Warning, "points written into a VECTOR array are taken as vectors"), 1u);
  EXPECT_EQ(messages.count(aihost::Severity::Error), 0u);
  AiArrayDestroy(normals);
}

TEST_F(AiArrays, AWrongIndexOrTypeIsReportedAndWritesNothing) {
  AtArray* indices = AiArrayAllocate(2, 2, AI_TYPE_UINT);
  struct Case {
    const char* what;
    bool (*call)(AtArray*);
    const char* message;
  };
  const Case cases[] = {
      {"an index past the keys", [](AtArray* a) { return AiArraySetUIntFunc(a, 4, 9, "skin.cpp", 12); },
       "AiArraySetUInt: index 4 is outside the array of 4 elements (skin.cpp:12)"},
      {"a point into integers", [](AtArray* a) { return AiArraySetPntFunc(a, 0, AtPoint{1, 2, 3}, "skin.cpp", 13); },
       "AiArraySetPnt: the array holds UINT elements, not POINT (skin.cpp:13)"},
      {"a float into integers", [](AtArray* a) { return AiArraySetFltFunc(a, 1, 1.5f, "skin.cpp", 14); },
       "AiArraySetFlt: the array holds UINT elements, not FLOAT (skin.cpp:14)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    aihost::MessageCapture messages;
    EXPECT_FALSE(c.call(indices));
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].severity, aihost::Severity::Error);
    EXPECT_EQ(messages.messages()[0].text, c.message);
    for (AtUInt32 i = 0; i < 4; ++i) EXPECT_EQ(AiArrayGetUInt(indices, i), 0u);
  }
  AiArrayDestroy(indices);
  aihost::MessageCapture messages;
  EXPECT_EQ(AiArrayAllocate(4, 0, AI_TYPE_UINT), nullptr);
  EXPECT_EQ(AiArrayAllocate(4, 1, AI_TYPE_NODE), nullptr);
  EXPECT_EQ(messages.count(aihost::Severity::Error, "AiArrayAllocate"), 2u);
}

TEST_F(AiArrays, ANodeRefusesAnArrayOfTheWrongElementType) {
  AtNode* mesh = AiNode("polymesh");
  aihost::MessageCapture messages;
  // The refused array is the node's to dispose of; the sanitizer sees it go.
  AiNodeSetArray(mesh, "nsides", AiArrayAllocate(2, 1, AI_TYPE_FLOAT));
  EXPECT_EQ(AiNodeGetArray(mesh, "nsides"), nullptr);
  EXPECT_EQ(messages.count(aihost::Severity::Error, "holds UINT elements, not FLOAT; the array is dropped"), 1u);
  // A new array replaces (and frees) the one a parameter held.
  AiNodeSetArray(mesh, "nsides", AiArrayAllocate(1, 1, AI_TYPE_UINT));
  AtArray* second = AiArrayAllocate(2, 1, AI_TYPE_UINT);
  AiNodeSetArray(mesh, "nsides", second);
  EXPECT_EQ(AiNodeGetArray(mesh, "nsides"), second);
}

}  // namespace
