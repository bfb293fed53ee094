// The texts that drive the other renderers' exporters: file paths of a mental ray frame, the
// exporter and namespace commands byte for byte (tabs included), the V-Ray commands, and the
// mental ray assembly with its box line. Expected texts are written out by hand.

#include "render/ExporterTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace throng;

TEST(ExporterPaths, MentalRayFilesOfAFrame) {
  EXPECT_EQ(mentalRayMaterialsPath("D:/out", "crowd"), "D:/out/crowd/matcrowd.mi");
  EXPECT_EQ(indexedMaterialsPath("D:/out", "crowd", 3), "D:/out/crowd/matcrowd3.mi");
  EXPECT_EQ(indexedMaterialsPath("D:/out", "crowd", 0), "D:/out/crowd/matcrowd0.mi");
  EXPECT_EQ(agentGeometryPath("D:/out", "crowd", 5, "0012"), "D:/out/crowd/miFrameDump/geocrowd.5.0012.mi");
  EXPECT_EQ(frameGeometryPath("D:/out", "crowd", "0012"), "D:/out/crowd/geocrowd.0012.mi");
  EXPECT_EQ(assemblyPath("D:/out", "crowd", "0012"), "D:/out/crowd/miProxy/proxycrowd.0012.mi");
  EXPECT_EQ(vrayMeshFileName("crowd", 5), "crowd.5.vrmesh");
  EXPECT_EQ(vrayProxyNodeName(7), "VRProxyAgent7");
  EXPECT_EQ(agentNamespace(0), "agent0");
  EXPECT_EQ(agentNamespace(12), "agent12");
}

TEST(ExporterCommands, ExactTextsWithTabsAndEscapedNames) {
  EXPECT_EQ(mentalRayMaterialsCommand("D:/out/crowd/matcrowd3.mi"),
            "Mayatomr -mi -e -exportFilter 2089719 -active -fe \t\t\t\t\t -fem -fis -xp \"3313333333\" -file "
            "\"D:/out/crowd/matcrowd3.mi\";");
  EXPECT_EQ(
      mentalRayAgentCommand("D:/out/crowd/miFrameDump/geocrowd.5.0012.mi"),
      "Mayatomr -mi -exportFilter 721600 -active -fe -binary \t\t\t\t\t\t-fma -fcd -xp \"3313333333\" -file "
      "\"D:/out/crowd/miFrameDump/geocrowd.5.0012.mi\";");
  EXPECT_EQ(namespaceRenameCommand("temptemp", "agent0"), "namespace -rename \"temptemp\" \"agent0\"");
  EXPECT_EQ(
      vrayMeshCommand("D:/out", "crowd", 5),
      "vrayCreateProxy -exportType 1 -previewFaces 0 -dir \"D:/out\" -fname \"crowd.5.vrmesh\" -overwrite");
  EXPECT_EQ(
      vrayProxyNodeCommand("D:/out", "crowd", 5),
      "vrayCreateProxy -node \"VRProxyAgent5\" -dir \"D:/out/crowd.5.vrmesh\" -existing -createProxyNode");
  // A double quote or a backslash in a folder cannot end the string or the command.
  EXPECT_EQ(mentalRayMaterialsCommand("a\"b\\c;d/x.mi"),
            "Mayatomr -mi -e -exportFilter 2089719 -active -fe \t\t\t\t\t -fem -fis -xp \"3313333333\" -file "
            "\"a\\\"b\\\\c;d/x.mi\";");
  EXPECT_EQ(
      vrayMeshCommand("q\"", "n\\", 1),
      "vrayCreateProxy -exportType 1 -previewFaces 0 -dir \"q\\\"\" -fname \"n\\\\.1.vrmesh\" -overwrite");
}

TEST(Assembly, TextWithBoxCutAfterThreeDecimals) {
  AssemblyBox box;
  const double a[3] = {1.23456, -0.0004, 2.0};
  const double b[3] = {-3.9999, 5.5, 2.25};
  box.expand(a);
  box.expand(b);
  const std::string text = assemblyText(box, "D:/out/crowd/matcrowd.mi", "D:/out/crowd/geocrowd.0012.mi",
                                        "crowd", {"agent0:body", "agent0:hat", "agent2:body"});
  EXPECT_EQ(text,
            "# assembly root bbox: -3.999 -0.000 2.000 1.234 5.500 2.250\n"
            "$include \"D:/out/crowd/matcrowd.mi\"\n"
            "$include \"D:/out/crowd/geocrowd.0012.mi\"\n"
            "instgroup \"crowd\"\n"
            "\"agent0:body\"\n"
            "\"agent0:hat\"\n"
            "\"agent2:body\"\n"
            "end instgroup\n"
            "\n"
            "root \"crowd\"\n"
            "\n");
  // Nothing exported: the box line keeps its six numbers.
  EXPECT_EQ(assemblyText(AssemblyBox(), "m", "g", "c", {}),
            "# assembly root bbox: 0.000 0.000 0.000 0.000 0.000 0.000\n$include \"m\"\n$include \"g\"\n"
            "instgroup \"c\"\nend instgroup\n\nroot \"c\"\n\n");
}

}  // namespace
