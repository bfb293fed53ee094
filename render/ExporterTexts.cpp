/*
 * Composes strings only and touches neither the scene nor the disk: file paths, the commands that
 * callers run, and the text of the assembly file. The path functions share one folder layout, so a
 * command and the text that later refers to its file agree when both get the same folder, name and
 * frame. assemblyText reads an AssemblyBox that the caller has grown beforehand.
 */
#include "render/ExporterTexts.h"

#include "core/Text.h"

#include <algorithm>

namespace throng {

namespace {

// Adds the separator itself, so `folder` comes without a trailing slash: "/out" and "crowd" give
// "/out/crowd".
std::string exportFolder(const std::string& folder, const std::string& name) {
  return folder + "/" + name;
}

}  // namespace

std::string mentalRayMaterialsPath(const std::string& folder, const std::string& name) {
  return exportFolder(folder, name) + "/mat" + name + ".mi";
}

std::string indexedMaterialsPath(const std::string& folder, const std::string& name, int index) {
  return exportFolder(folder, name) + "/mat" + name + text::intToString(index) + ".mi";
}

std::string agentGeometryPath(const std::string& folder, const std::string& name, int agent,
                              const std::string& frame) {
  return exportFolder(folder, name) + "/miFrameDump/geo" + name + "." + text::intToString(agent) + "." +
         frame + ".mi";
}

std::string frameGeometryPath(const std::string& folder, const std::string& name, const std::string& frame) {
  return exportFolder(folder, name) + "/geo" + name + "." + frame + ".mi";
}

std::string assemblyPath(const std::string& folder, const std::string& name, const std::string& frame) {
  return exportFolder(folder, name) + "/miProxy/proxy" + name + "." + frame + ".mi";
}

std::string mentalRayMaterialsCommand(const std::string& path) {
  return "Mayatomr -mi -e -exportFilter 2089719 -active -fe \t\t\t\t\t -fem -fis -xp \"3313333333\" -file " +
         text::melStringLiteral(path) + ";";
}

std::string mentalRayAgentCommand(const std::string& path) {
  return "Mayatomr -mi -exportFilter 721600 -active -fe -binary \t\t\t\t\t\t-fma -fcd -xp \"3313333333\" "
         "-file " +
         text::melStringLiteral(path) + ";";
}

std::string namespaceRenameCommand(const std::string& from, const std::string& to) {
  return "namespace -rename " + text::melStringLiteral(from) + " " + text::melStringLiteral(to);
}

std::string agentNamespace(int agent) {
  return "agent" + text::intToString(agent);
}

std::string vrayMeshFileName(const std::string& name, int agent) {
  return name + "." + text::intToString(agent) + ".vrmesh";
}

std::string vrayProxyNodeName(int agent) {
  return "VRProxyAgent" + text::intToString(agent);
}

// Ends without a semicolon, because vrayAnimatedMeshCommand appends its frame flags to this text.
std::string vrayMeshCommand(const std::string& folder, const std::string& name, int agent) {
  return "vrayCreateProxy -exportType 1 -previewFaces 0 -dir " + text::melStringLiteral(folder) + " -fname " +
         text::melStringLiteral(vrayMeshFileName(name, agent)) + " -overwrite";
}

std::string vrayAnimatedMeshCommand(const std::string& folder, const std::string& name, int agent, short first,
                                    short last) {
  return vrayMeshCommand(folder, name, agent) + " -animOn -startFrame " + text::intToString(first) + " -endFrame " +
         text::intToString(last) + ";";
}

// Counts from 1 where vrayMeshFileName counts from 0: agent 0 of "crowd" is crowd.1.abc here and
// crowd.0.vrmesh there.
std::string alembicPath(const std::string& folder, const std::string& name, int agent) {
  return folder + "/" + name + "." + text::intToString(agent + 1) + ".abc";
}

std::string alembicCommand(const std::string& folder, const std::string& name, int agent, short first, short last,
                           const std::vector<std::string>& roots) {
  // The job is joined unquoted and then quoted once as a whole, so it reaches AbcExport as a
  // single -j argument. Frames 1 to 24 start it as "-frameRange 1 24 -uvWrite".
  std::string job = "-frameRange " + text::intToString(first) + " " + text::intToString(last) + " -uvWrite";
  for (const std::string& root : roots) job += " -root " + root;
  job += " -file " + alembicPath(folder, name, agent);
  return "AbcExport -j " + text::melStringLiteral(job);
}

std::string vrayProxyNodeCommand(const std::string& folder, const std::string& name, int agent) {
  // -dir takes the whole path of the mesh file here, while vrayMeshCommand splits it into -dir and
  // -fname.
  return "vrayCreateProxy -node " + text::melStringLiteral(vrayProxyNodeName(agent)) + " -dir " +
         text::melStringLiteral(folder + "/" + vrayMeshFileName(name, agent)) + " -existing -createProxyNode";
}

void AssemblyBox::expand(const double point[3]) {
  for (int k = 0; k < 3; ++k) {
    const float v = static_cast<float>(point[k]);
    // The first point replaces both corners, so the initial zeros do not count: a lone point at x
    // = 5 gives min and max 5, not 0 to 5.
    min[k] = empty ? v : std::min(min[k], v);
    max[k] = empty ? v : std::max(max[k], v);
  }
  // Cleared only after the loop, since all three axes of the first point must still see it set.
  empty = false;
}

std::string assemblyText(const AssemblyBox& box, const std::string& materialsPath,
                         const std::string& frameGeometryPath, const std::string& name,
                         const std::vector<std::string>& objects) {
  std::string out = "# assembly root bbox:";
  // Six numbers on one line, the min corner's x, y and z before the max corner's.
  for (const float* corner : {box.min, box.max})
    for (int k = 0; k < 3; ++k) out += " " + text::floatToFixed(box.empty ? 0.0f : corner[k], 3);
  out += "\n$include \"" + materialsPath + "\"\n";
  out += "$include \"" + frameGeometryPath + "\"\n";
  out += "instgroup \"" + name + "\"\n";
  for (const std::string& object : objects) out += "\"" + object + "\"\n";
  out += "end instgroup\n\nroot \"" + name + "\"\n\n";
  return out;
}

}  // namespace throng
