#pragma once
// A fixture for tests that run MEL: a new scene and no MEL procedures or globals per test, and
// short ways to run text and read its result.

#include "HostTestSupport.h"

#include <maya/MDoubleArray.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <mayahost/Mel.h>
#include <mayahost/Strings.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hosttest {

/// The node of that name (a null object when there is none).
inline MObject node(const char* name) {
  MSelectionList list;
  MObject object;
  if (list.add(name)) list.getDependNode(0, object);
  return object;
}

class MelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    hosttest::freshScene();
    mhost::resetMelState();
  }

  // Runs MEL that must succeed.
  void mel(const std::string& text) {
    mhost::clearLog();
    ASSERT_TRUE(mhost::runMelText(text, false, nullptr)) << mhost::scriptEditorText();
  }
  // Runs MEL that must fail; gives the error text.
  std::string failing(const std::string& text) {
    mhost::clearLog();
    EXPECT_FALSE(mhost::runMelText(text, false, nullptr));
    auto errors = mhost::loggedTexts(mhost::MessageKind::Error);
    return errors.empty() ? std::string() : errors.back();
  }
  std::vector<std::string> strings(const std::string& text) {
    MStringArray a;
    EXPECT_TRUE(MGlobal::executeCommand(mhost::toMString(text), a)) << mhost::scriptEditorText();
    std::vector<std::string> out;
    for (unsigned k = 0; k < a.length(); ++k) out.push_back(mhost::str(a[k]));
    return out;
  }
  std::vector<double> numbers(const std::string& text) {
    MDoubleArray a;
    EXPECT_TRUE(MGlobal::executeCommand(mhost::toMString(text), a)) << mhost::scriptEditorText();
    std::vector<double> out;
    for (unsigned k = 0; k < a.length(); ++k) out.push_back(a[k]);
    return out;
  }
  double number(const std::string& text) {
    double v = -12345;
    EXPECT_TRUE(MGlobal::executeCommand(mhost::toMString(text), v)) << mhost::scriptEditorText();
    return v;
  }
  std::string text(const std::string& text) {
    MString v;
    EXPECT_TRUE(MGlobal::executeCommand(mhost::toMString(text), v)) << mhost::scriptEditorText();
    return mhost::str(v);
  }
  /// The plug "node.attr".
  static MPlug plug(const char* name) {
    MSelectionList l;
    std::string n = name;
    l.add(mhost::toMString(n.substr(0, n.find('.'))));
    MObject o;
    l.getDependNode(0, o);
    return hosttest::plug(o, n.substr(n.find('.') + 1).c_str());
  }
};

}  // namespace hosttest
