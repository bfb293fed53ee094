// Kernel types: strings, arrays, statuses, handles and the script editor's record.

#include <maya/MColor.h>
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

// What plug-in code writes with statuses, as the host's header allows it.
bool succeeded(MStatus status) { return status; }  // truth without a cast
int checkLine = 0, returnLine = 0;
MStatus checkedTwice(MStatus first, MStatus second, int* reached) {
  checkLine = __LINE__ + 1;
  CHECK_MSTATUS(first);
  *reached = 1;
  returnLine = __LINE__ + 1;
  CHECK_MSTATUS_AND_RETURN_IT(second);
  *reached = 2;
  return MS::kSuccess;
}

TEST(StatusTest, ComparesWithCodesBothWaysAndReportsAsTheHostsMacrosDo) {
  const MStatus failed(MS::kNotFound);
  EXPECT_TRUE(MS::kNotFound == failed);
  EXPECT_TRUE(failed != MStatus::kSuccess);
  EXPECT_TRUE(MStatus::kSuccess != failed);
  const MStatus::MStatusCode code = MS::kNotFound;  // MS is the status class itself
  EXPECT_EQ(failed.statusCode(), code);
  EXPECT_FALSE(succeeded(failed));
  EXPECT_TRUE(succeeded(MS::kSuccess));
  EXPECT_TRUE(MFAIL(failed));

  mhost::clearLog();
  int reached = 0;
  EXPECT_EQ(checkedTwice(MS::kSuccess, MS::kSuccess, &reached), MS::kSuccess);
  EXPECT_EQ(reached, 2);
  EXPECT_EQ(mhost::outputWindowText(), "");
  EXPECT_EQ(checkedTwice(MS::kFailure, MS::kInvalidParameter, &reached), MS::kInvalidParameter);
  EXPECT_EQ(reached, 1);
  EXPECT_EQ(mhost::outputWindowText(),
            "\nAPI error detected in " __FILE__ " at line " + std::to_string(checkLine) + "\n" +
                ": (kFailure): Unexpected Internal Failure\n" + "\nAPI error detected in " __FILE__ " at line " +
                std::to_string(returnLine) + "\n" + ": (kInvalidParameter): Object is incompatible with this method\n");
}

TEST(ColorTest, ConvertsBetweenTheColourModels) {
  const MColor orange(MColor::kHSV, 30.0f, 1.0f, 1.0f);
  EXPECT_FLOAT_EQ(orange.r, 1.0f);
  EXPECT_FLOAT_EQ(orange.g, 0.5f);
  EXPECT_FLOAT_EQ(orange.b, 0.0f);
  EXPECT_FLOAT_EQ(orange.a, 1.0f);
  float h = 0, sat = 0, v = 0;
  orange.get(MColor::kHSV, h, sat, v);
  EXPECT_FLOAT_EQ(h, 30.0f);
  EXPECT_FLOAT_EQ(sat, 1.0f);
  EXPECT_FLOAT_EQ(v, 1.0f);
  const MColor bytes(MColor::kRGB, static_cast<unsigned char>(255), 0, 51);
  EXPECT_FLOAT_EQ(bytes.r, 1.0f);
  EXPECT_FLOAT_EQ(bytes.b, 0.2f);
  EXPECT_FLOAT_EQ(bytes.a, 1.0f);
  EXPECT_EQ(MColor(MColor::kCMY, 1.0f, 0.0f, 0.5f), MColor(0.0f, 1.0f, 0.5f));
  EXPECT_EQ(0.5f * MColor(1, 1, 1) + MColor(0, 0, 0, 0), MColor(0.5f, 0.5f, 0.5f, 0.5f));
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
