// Namespaces: the namespace command's flags and errors, nodes made while a namespace is current,
// path names with it, renames that move every node (and the written "namespace - rename" form),
// a rename onto an existing namespace that changes nothing, and namespaces back from a scene file.

#include <maya/MDagPath.h>
#include <mayahost/SceneFile.h>

#include "MelTestSupport.h"

namespace {

using Names = std::vector<std::string>;

class NamespaceTest : public hosttest::MelFixture {};

TEST_F(NamespaceTest, NodesMadeWhileANamespaceIsCurrentTakeIt) {
  EXPECT_EQ(text("namespaceInfo -cur"), ":");
  EXPECT_EQ(text("namespace -add temptemp"), "temptemp");
  EXPECT_EQ(text("namespace -set temptemp"), "temptemp");
  mel("polyCube -n body; createNode transform -n rig; createNode joint -n hip -p \"temptemp:rig\";");
  EXPECT_EQ(strings("ls \"temptemp:*\""),
            (Names{"temptemp:body", "temptemp:bodyShape", "temptemp:rig", "temptemp:hip"}));
  MSelectionList list;
  ASSERT_TRUE(list.add("temptemp:bodyShape"));
  MDagPath path;
  list.getDagPath(0, path);
  EXPECT_EQ(path.fullPathName(), MString("|temptemp:body|temptemp:bodyShape"));
  EXPECT_EQ(path.partialPathName(), MString("temptemp:bodyShape"));
  // A nested namespace, relative to the current one; a name with its own namespace keeps it.
  EXPECT_EQ(text("namespace -add inner"), "temptemp:inner");
  mel("namespace -set \":\"; createNode transform -n plain; createNode transform -n \"other:thing\";");
  EXPECT_EQ(strings("ls plain \"other:thing\""), (Names{"plain", "other:thing"}));
  EXPECT_EQ(strings("namespaceInfo -lon"), (Names{"temptemp", "temptemp:inner", "other"}));
}

TEST_F(NamespaceTest, FlagsAndErrors) {
  mel("namespace -add a; namespace -add b;");
  struct Case {
    const char* command;
    double exists;      ///< for -exists: the answer
    const char* error;  ///< for the others: the error, or null when it works
  };
  const Case cases[] = {
      {"namespace -exists a", 1, nullptr},
      {"namespace -ex \":b\"", 1, nullptr},
      {"namespace -exists c", 0, nullptr},
      {"namespace -add a", 0, "A namespace called 'a' already exists"},
      {"namespace -add \"9lives\"", 0, "'9lives' is not a valid namespace name"},
      {"namespace -set c", 0, "Namespace 'c' does not exist"},
      {"namespace -rename c d", 0, "Namespace 'c' does not exist"},
      {"namespace -rename a \"bad name\"", 0, "is not a valid namespace name"},
      {"namespace", 0, "one of -add, -set, -rename, -exists or -removeNamespace is needed"},
      {"namespace -removeNamespace c", 0, "Namespace 'c' does not exist"},
  };
  for (const Case& c : cases) {
    if (!c.error && std::string(c.command).find("-e") != std::string::npos) {
      EXPECT_EQ(number(c.command), c.exists) << c.command;
    } else {
      EXPECT_NE(failing(c.command).find(c.error), std::string::npos) << c.command;
    }
  }
  mel("namespace -set a; createNode transform -n t; namespace -set \":\";");
  EXPECT_NE(failing("namespace -removeNamespace a").find("is not empty"), std::string::npos);
  mel("namespace -removeNamespace b;");
  EXPECT_EQ(number("namespace -exists b"), 0);
}

TEST_F(NamespaceTest, ARenameMovesEveryNodeAndARenameOntoAnExistingNamespaceChangesNothing) {
  mel("namespace -add temptemp; namespace -set temptemp; polyCube -n body; namespace -add sub;"
      "namespace -set sub; createNode transform -n deep; namespace -set \":\"; namespace -add agent1;"
      "createNode transform -n \"agent1:taken\";");
  // The written form with a blank after the dash.
  mel("namespace - rename \"temptemp\" \"agent0\";");
  EXPECT_EQ(strings("ls \"agent0:b*\""), (Names{"agent0:body", "agent0:bodyShape"}));
  EXPECT_EQ(strings("ls \"agent0:sub:*\""), Names{"agent0:sub:deep"});
  EXPECT_EQ(number("namespace -exists temptemp"), 0);
  EXPECT_EQ(strings("namespaceInfo -lon"), (Names{"agent0", "agent0:sub", "agent1"}));
  const std::string before = mhost::sceneText();
  EXPECT_NE(failing("namespace -rename agent0 agent1").find("A namespace called 'agent1' already exists"),
            std::string::npos);
  EXPECT_EQ(mhost::sceneText(), before);
  mel("namespace -rename agent0 temptemp;");
  EXPECT_EQ(strings("ls \"temptemp:b*\""), (Names{"temptemp:body", "temptemp:bodyShape"}));
  // The current namespace follows its rename.
  mel("namespace -set temptemp; namespace -rename \":temptemp\" moved;");
  EXPECT_EQ(text("namespaceInfo -cur"), "moved");
}

TEST_F(NamespaceTest, NamespacesComeBackFromASceneFile) {
  mel("namespace -add empty; namespace -add crowd; namespace -set crowd; polyCube -n body; namespace -set "
      "\":\";");
  const std::string text = mhost::sceneText();
  EXPECT_NE(text.find("namespace -add \":empty\";\nnamespace -add \":crowd\";\n"), std::string::npos) << text;
  hosttest::freshScene();
  EXPECT_EQ(strings("namespaceInfo -lon"), Names{});
  ASSERT_TRUE(mhost::runMelText(text, "spaces.ma")) << mhost::scriptEditorText();
  EXPECT_EQ(strings("namespaceInfo -lon"), (Names{"empty", "crowd"}));
  EXPECT_EQ(strings("ls \"crowd:*\""), (Names{"crowd:body", "crowd:bodyShape"}));
  EXPECT_EQ(mhost::sceneText(), text);
}

}  // namespace
