// Kernel types: strings, arrays, statuses, handles and the script editor's record.

#include <maya/MDoubleArray.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MObjectHandle.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <mayahost/Log.h>

#include <gtest/gtest.h>

#include "HostTestSupport.h"

TEST(MStringTest, WideIndexesCountCharactersNotBytes) {
  MString s("a\xC3\xA9" "b:c");  // "aéb:c": é is two bytes
  EXPECT_EQ(s.length(), 6u);
  EXPECT_EQ(s.numChars(), 5u);
  EXPECT_EQ(s.indexW(':'), 3);
  EXPECT_EQ(s.index(':'), 4);
  EXPECT_EQ(s.substringW(2, 4), MString("b:c"));
  EXPECT_EQ(s.substring(3, 5), MString("b:c"));
  EXPECT_EQ(s.rindexW(MString("c")), 4);
  EXPECT_EQ(s.indexW(MString("zz")), -1);
}

TEST(MStringTest, SubstringOutsideTheTextIsEmptyOrClipped) {
  MString s("abc");
  EXPECT_EQ(s.substring(2, 1), MString(""));
  EXPECT_EQ(s.substring(1, 99), MString("bc"));
  EXPECT_EQ(s.substringW(-5, 0), MString("a"));
}

TEST(MStringTest, SplitDropsEmptyPiecesAndNumbersParseAsTheHostDoes) {
  MStringArray parts;
  MString("a,,b,").split(',', parts);
  ASSERT_EQ(parts.length(), 2u);
  EXPECT_EQ(parts[0], "a");
  EXPECT_EQ(parts[1], "b");
  EXPECT_TRUE(MString("-12").isInt());
  EXPECT_FALSE(MString("12a").isInt());
  EXPECT_FALSE(MString("40000").isShort());
  EXPECT_EQ(MString("7.5xyz").asDouble(), 7.5);
  EXPECT_EQ(MString("x").asInt(), 0);
  MString formatted;
  EXPECT_TRUE(formatted.format("^2s-^1s", "a", "b"));
  EXPECT_EQ(formatted, MString("b-a"));
  formatted = "<^1s>";
  formatted.format(formatted, "x");  // its own text as the format
  EXPECT_EQ(formatted, MString("<x>"));
}

TEST(ArrayTest, HasValueSemantics) {
  MIntArray a;
  a.append(1);
  a.append(3);
  a.insert(2, 1);
  MIntArray b = a;
  b[0] = 9;
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(a.length(), 3u);
  EXPECT_EQ(a[1], 2);
  EXPECT_FALSE(a.remove(7));
  EXPECT_TRUE(a.remove(0));
  EXPECT_EQ(a[0], 2);
  MDoubleArray d(3, 0.5);
  EXPECT_EQ(d[2], 0.5);
}

TEST(LogTest, MessagesAreKeptWordForWordAndShownAsTheScriptEditorDoes) {
  mhost::clearLog();
  MGlobal::displayError("Please select an agent firslty.");
  MGlobal::displayWarning("careful");
  MGlobal::displayInfo("done");
  MStatus(MS::kFailure).perror("registerNode HrdBound");
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Error),
            std::vector<std::string>{"Please select an agent firslty."});
  EXPECT_EQ(mhost::scriptEditorText(), "// Error: Please select an agent firslty. //\n// Warning: careful //\ndone\n");
  EXPECT_EQ(mhost::outputWindowText(), "registerNode HrdBound: (kFailure): Unexpected Internal Failure\n");
}

TEST(ObjectTest, HandleToADeletedNodeReadsAsNull) {
  hosttest::freshScene();
  MObject node = hosttest::create("transform", "doomed");
  ASSERT_FALSE(node.isNull());
  MObjectHandle handle(node);
  EXPECT_TRUE(node.hasFn(MFn::kTransform));
  EXPECT_TRUE(node.hasFn(MFn::kDagNode));
  EXPECT_FALSE(node.hasFn(MFn::kJoint));
  ASSERT_TRUE(mhost::Scene::current().deleteNode(mhost::nodeOf(node)));
  EXPECT_TRUE(node.isNull());
  EXPECT_FALSE(handle.isAlive());
  EXPECT_EQ(node.apiType(), MFn::kInvalid);
  EXPECT_TRUE(hosttest::plug(node, "translateX").isNull());
}
