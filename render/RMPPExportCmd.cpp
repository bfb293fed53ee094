/*
 * Exports the files from which procedurals skin agents: a skeleton per agent type, then a weight
 * text and a RIB per render mesh. doIt first settles the asset root, which the three writers turn
 * into file paths, then restores the rest pose and runs the writers in turn, stopping at the first
 * that fails. The writers share no gathered data: each collects the agent groups again, and files
 * of one mesh belong together only through the same type id and mesh index. Text files go through
 * writeAssetTextFile, RIB files through a RenderMan context of their own.
 */
#include "render/RMPPExportCmd.h"

#include "core/PlugValues.h"
#include "core/SceneLookups.h"
#include "core/ScriptPrint.h"
#include "render/AgentAssets.h"
#include "render/AssetText.h"
#include "render/RibObj.h"

#include <maya/MDagPathArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MMatrix.h>
#include <maya/MObjectArray.h>
#include <maya/MStringArray.h>

#include <ri.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

namespace throng {

namespace {

constexpr const char* kAssetRestPoseCommand = "HrdAgentMatchCmd -mm 0";

void showAssetWriteError(const std::string& path) {
  MGlobal::displayError(("Cannot write the asset file " + path).c_str());
}

// Creates the folder that will hold `path`; false when it cannot be made.
bool makeAssetFolderOf(const std::string& path) {
  // A bare file name has an empty parent and needs no folder, so it counts as success.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) return true;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // The result is taken from the folder's existence, because create_directories also returns false
  // when the folder was already there.
  return std::filesystem::is_directory(folder, error);
}

int assetAgentTypeOf(const MObject& group) { return plugShort(group, "tempTypeId"); }

MString assetNodeName(const MObject& node) { return MFnDependencyNode(node).name(); }

// Appends twelve values per joint: the inverse of its world matrix without the last column, which
// is 0, 0, 0, 1 for an affine matrix. Maya keeps the translation in row 3, so an unrotated,
// unscaled joint at (0, 5, 0) adds 1 0 0, 0 1 0, 0 0 1, 0 -5 0.
void boneInverseRowsOf(const MObject& joint, std::vector<double>* rows) {
  MDagPath path;
  MDagPath::getAPathTo(joint, path);
  const MMatrix inverse = path.inclusiveMatrix().inverse();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) rows->push_back(inverse(r, c));
}

// The RIB of one render mesh, written through the RenderMan Interface into its own file.
bool writeGeometryAssetFile(const std::string& path, const MDagPath& mesh) {
  const RibObj object(MObject::kNullObj, mesh);
  // The file is opened once here, so that a file that cannot be written is told before any RIB
  // context is opened for it.
  std::FILE* probe = makeAssetFolderOf(path) ? std::fopen(path.c_str(), "w") : nullptr;
  // fclose is part of the test and also releases the file before RiBegin opens it by name.
  if (probe == nullptr || std::fclose(probe) != 0) {
    showAssetWriteError(path);
    return false;
  }
  // Cleared so that the checks below see only errors raised from here on, not one left by earlier
  // RenderMan calls.
  RiLastError = RIE_NOERROR;
  RiBegin(const_cast<RtToken>(path.c_str()));
  if (RiLastError == RIE_NESTING) {
    // Another RIB context is open: this file's calls would go into it, and RiEnd would end it.
    showAssetWriteError(path);
    return false;
  }
  melPrint(path.c_str(), true);
  object.emit();
  RiEnd();
  // Read after RiEnd, so that errors from emitting the mesh and from finishing the file are both
  // caught.
  if (RiLastError != RIE_NOERROR) {
    showAssetWriteError(path);
    return false;
  }
  return true;
}

}  // namespace

bool writeAssetTextFile(const std::string& path, const std::string& text) {
  melPrint(path.c_str(), true);
  std::FILE* file = makeAssetFolderOf(path) ? std::fopen(path.c_str(), "w") : nullptr;
  bool written = file != nullptr;
  if (file != nullptr) {
    // The line end is only tried once the whole text went out; a short write already counts as
    // failure.
    written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fputc('\n', file) != EOF;
    // fclose stands first in the condition so that the file is closed even after a failed write.
    // Its result matters too, since buffered text may reach the disk only then.
    written = std::fclose(file) == 0 && written;
  }
  if (!written) showAssetWriteError(path);
  return written;
}

void* HrdRMPPExportCmd::creator() { return new HrdRMPPExportCmd; }

MStatus HrdRMPPExportCmd::doIt(const MArgList&) {
  if (!resolveAssetRoot()) return MS::kFailure;
  MGlobal::executeCommand(kAssetRestPoseCommand);
  warnOfSharedTypeIds();
  // The || chain stops at the first writer that fails; files written before that stay on disk.
  if (!writeAgentMainFiles() || !writeWeightFiles() || !writeGeometryFiles()) return MS::kFailure;
  return MS::kSuccess;
}

bool HrdRMPPExportCmd::resolveAssetRoot() {
  const MObject settings = findGlobalNode();
  if (settings.isNull()) {
    MGlobal::displayError("No HrdGlobal node in the scene: the procedural assets have no output folder.");
    return false;
  }
  const MString folder = MFnDependencyNode(settings).findPlug("outputFolder", false).asString();
  if (folder.length() == 0) {
    MGlobal::displayError("The HrdGlobal node's outputFolder is empty: the procedural assets have no folder.");
    return false;
  }
  // "D:/out" becomes "D:/out/ProcPrimAssets/"; the path functions get the root with its closing
  // slash.
  assetRoot = folder + "/ProcPrimAssets/";
  return true;
}

// Remembers the first group of each type id and compares later ones with it: if A, B and C all
// have id 2, B and C are each reported against A. This only warns; the export goes on.
void HrdRMPPExportCmd::warnOfSharedTypeIds() {
  const MObjectArray groups = collectOriginalAgents();
  std::map<int, MString> firstOfType;
  for (unsigned int i = 0; i < groups.length(); ++i) {
    const int type = assetAgentTypeOf(groups[i]);
    const auto found = firstOfType.find(type);
    if (found == firstOfType.end()) {
      firstOfType.emplace(type, assetNodeName(groups[i]));
      continue;
    }
    MGlobal::displayWarning("Agent groups " + found->second + " and " + assetNodeName(groups[i]) +
                            " have the same tempTypeId " + type + ": the files of " + assetNodeName(groups[i]) +
                            " replace those of " + found->second + ".");
  }
}

bool HrdRMPPExportCmd::writeAgentMainFiles() {
  melPrint("Export Agent Main...", true);
  // Repeated here because the bone matrices are read below: they must come from the rest pose even
  // when this method is called without doIt.
  MGlobal::executeCommand(kAssetRestPoseCommand);
  const std::string root = assetRoot.asChar();
  const MObjectArray groups = collectOriginalAgents();
  for (unsigned int g = 0; g < groups.length(); ++g) {
    const MObject rootJoint = findAgentRootJoint(groups[g]);
    if (rootJoint.isNull()) continue;
    MStringArray names;
    MObjectArray joints;
    collectBoneList(rootJoint, &names, &joints);
    std::vector<std::string> treeLines;
    std::vector<double> inverseRows;
    for (unsigned int b = 0; b < joints.length(); ++b) {
      treeLines.emplace_back(names[b].asChar());
      // Names and matrices grow in step, so the values of bone b start at 12 * b in inverseRows.
      boneInverseRowsOf(joints[b], &inverseRows);
    }
    if (!writeAssetTextFile(skeletonFilePath(root, assetAgentTypeOf(groups[g])), skeletonText(treeLines, inverseRows)))
      return false;
  }
  return true;
}

bool HrdRMPPExportCmd::writeWeightFiles() {
  melPrint("exporting weight....", true);
  const std::string root = assetRoot.asChar();
  const MObjectArray groups = collectOriginalAgents();
  for (unsigned int g = 0; g < groups.length(); ++g) {
    const int type = assetAgentTypeOf(groups[g]);
    MStringArray names;
    MObjectArray bones;
    collectBoneList(findAgentRootJoint(groups[g]), &names, &bones);
    MDagPathArray meshes;
    collectAgentGeometry(groups[g], &meshes);
    for (unsigned int j = 0; j < meshes.length(); ++j) {
      MeshSkinWeights weights;
      // A skipped mesh still uses up its index j, so the remaining weight files keep the numbers
      // of their geometry files.
      if (!readMeshSkinWeights(meshes[j], bones, &weights)) continue;
      const MString mesh = meshes[j].partialPathName();
      for (unsigned int k = 0; k < weights.droppedInfluences.length(); ++k) {
        MGlobal::displayWarning(weights.droppedInfluences[k] + " is not a bone of agent type " + type + ": its " +
                                "weights on " + mesh + " are left out.");
      }
      if (weights.unweightedVertices > 0) {
        const bool one = weights.unweightedVertices == 1;
        MGlobal::displayWarning(mesh + ": " + weights.unweightedVertices + (one ? " vertex has" : " vertices have") +
                                " no weight of at least 0.00001; written as bone 0 at weight 0.");
      }
      std::vector<std::string> lines;
      lines.reserve(weights.influenceCounts.size());
      // The influences of all vertices lie in one flat array, and the counts cut it up. Counts of
      // 2, 1 and 3 give slices starting at 0, 2 and 3, one line per vertex.
      std::size_t at = 0;
      for (int count : weights.influenceCounts) {
        lines.push_back(vertexWeightLine(weights.influences.data() + at, static_cast<std::size_t>(count)));
        at += static_cast<std::size_t>(count);
      }
      if (!writeAssetTextFile(weightFilePath(root, type, static_cast<int>(j)), weightFileText(lines)))
        return false;
    }
  }
  return true;
}

bool HrdRMPPExportCmd::writeGeometryFiles() {
  melPrint("Export Geo Rib ...", true);
  const std::string root = assetRoot.asChar();
  const MObjectArray groups = collectOriginalAgents();
  for (unsigned int g = 0; g < groups.length(); ++g) {
    const int type = assetAgentTypeOf(groups[g]);
    MDagPathArray meshes;
    // The same collection call as in writeWeightFiles, so j names the same mesh in both files; a
    // change to one selection must be made to the other.
    collectAgentGeometry(groups[g], &meshes);
    for (unsigned int j = 0; j < meshes.length(); ++j) {
      if (!writeGeometryAssetFile(geometryFilePath(root, type, static_cast<int>(j)), meshes[j])) return false;
    }
  }
  return true;
}

}  // namespace throng
