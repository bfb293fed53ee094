/*
 * Runs the Maya command that exports crowd agents for Arnold: mode 0 writes the procedural's asset
 * files, any other mode hands over to writeSceneFile. doIt parses the flags and then reads the
 * output folder from the scene's global node, which has to come first because the asset paths are
 * built on outputRoot. The three asset writers run in turn and the first failure ends the export,
 * leaving the files already written. Each writer collects the agent types anew and stores every
 * asset twice, as binary and as text. Weight and geometry files are paired by a mesh's position in
 * its type's list, so both must walk that list in the same way.
 */
#include "render/ARPPExportCmd.h"

#include "core/PlugValues.h"
#include "core/SceneLookups.h"
#include "core/ScriptPrint.h"
#include "render/AgentAssets.h"
#include "render/ArnoldAssetFiles.h"

#include <maya/MArgDatabase.h>
#include <maya/MFloatArray.h>
#include <maya/MFloatVectorArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MPointArray.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace throng {

namespace {

// Executed before joint matrices are read, since the inverses are taken from wherever the joints
// stand at that moment.
constexpr const char* kArnoldRestPoseCommand = "HrdAgentMatchCmd -mm 0";

void showArnoldWriteError(const std::string& path) {
  MGlobal::displayError(("Cannot write the file " + path).c_str());
}

// Appends twelve values for the joint: four rows of the inverse world matrix without the fourth
// column, which is 0, 0, 0, 1 for the transform of a joint. The translation comes last, as the
// fourth row.
void appendArnoldInverseRows(const MObject& joint, std::vector<double>* rows) {
  MDagPath path;
  MDagPath::getAPathTo(joint, path);
  const MMatrix inverse = path.inclusiveMatrix().inverse();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) rows->push_back(inverse(r, c));
}

// Both forms of one asset: the binary at `path`, its text twin at `path` + ".txt".
bool writeArnoldAssetPair(const std::string& path, const std::vector<float>& binary, const std::string& text,
                          bool printPath) {
  const std::string textPath = path + ".txt";
  if (printPath) melPrint(textPath.c_str(), true);
  // The text goes first, and if it fails the binary is not attempted.
  return writeArnoldExportFile(textPath, text) && writeArnoldExportFile(path, littleEndianBytes(binary));
}

// What the geometry file holds of a mesh: polygons in order with their vertex, normal and uv
// indices (a face-vertex without a uv in the current set takes uv 0), then the points (object
// space, double), normals (object space) and uvs of the current set.
ArnoldMesh readArnoldMesh(const MDagPath& path) {
  ArnoldMesh mesh;
  MFnMesh fn(path);
  const MString uvSet = fn.currentUVSetName();
  const int polygons = fn.numPolygons();
  MIntArray vertices, normals;
  for (int p = 0; p < polygons; ++p) {
    fn.getPolygonVertices(p, vertices);
    fn.getFaceNormalIds(p, normals);
    // The index lists are flat, and these counts are what divides them again: a quad adds one 4
    // here and four entries to each of the vertex, normal and uv index lists.
    mesh.polygonCounts.push_back(static_cast<int>(vertices.length()));
    for (unsigned int v = 0; v < vertices.length(); ++v) {
      mesh.vertexIndices.push_back(vertices[v]);
      int uv = 0;
      // A failed call gives no promise about `uv`, so it is set back to 0. An entry is pushed
      // either way, which keeps uvIndices as long as vertexIndices.
      if (!fn.getPolygonUVid(p, static_cast<int>(v), uv, &uvSet)) uv = 0;
      mesh.uvIndices.push_back(uv);
    }
    // Normal ids come one per face-vertex in the order of the polygon's vertices, so this list
    // runs parallel to vertexIndices.
    for (unsigned int n = 0; n < normals.length(); ++n) mesh.normalIndices.push_back(normals[n]);
  }
  MPointArray points;
  fn.getPoints(points, MSpace::kObject);
  for (unsigned int i = 0; i < points.length(); ++i) {
    mesh.points.push_back(points[i].x);
    mesh.points.push_back(points[i].y);
    mesh.points.push_back(points[i].z);
  }
  MFloatVectorArray normalList;
  fn.getNormals(normalList, MSpace::kObject);
  for (unsigned int i = 0; i < normalList.length(); ++i) {
    mesh.normals.push_back(normalList[i].x);
    mesh.normals.push_back(normalList[i].y);
    mesh.normals.push_back(normalList[i].z);
  }
  MFloatArray us, vs;
  fn.getUVs(us, vs, &uvSet);
  // U and v are interleaved, so uv index i is found at 2i and 2i + 1. Testing both lengths keeps
  // the pairs whole.
  for (unsigned int i = 0; i < us.length() && i < vs.length(); ++i) {
    mesh.uvs.push_back(us[i]);
    mesh.uvs.push_back(vs[i]);
  }
  return mesh;
}

ArnoldWeights arnoldWeightsOf(const MeshSkinWeights& skin) {
  ArnoldWeights weights;
  weights.counts = skin.influenceCounts;
  weights.influences = skin.influences;
  return weights;
}

}  // namespace

// Gives one entry per original agent group. The type number comes from the group's tempTypeId
// attribute and can differ from the entry's position in the result; file names use the number.
std::vector<ArnoldAgentType> collectArnoldAgentTypes() {
  std::vector<ArnoldAgentType> types;
  const MObjectArray groups = collectOriginalAgents();
  for (unsigned int g = 0; g < groups.length(); ++g) {
    ArnoldAgentType t;
    t.group = groups[g];
    t.type = plugShort(groups[g], "tempTypeId");
    // Bone lines and bones are parallel lists. Their order is the order of the skeleton file's
    // rows, and the same bone list is handed to the weight reader, so the two must not be sorted
    // separately.
    collectBoneList(findAgentRootJoint(groups[g]), &t.boneLines, &t.bones);
    collectAgentGeometry(groups[g], &t.geometries);
    types.push_back(t);
  }
  return types;
}

// Creates the folders on the way, replaces a file that exists and shows an error on failure, so
// callers only need to pass the result on.
bool writeArnoldExportFile(const std::string& path, const std::string& bytes) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code error;
  // With the error code argument this does not throw. The code is not looked at, because a folder
  // that could not be made lets fopen fail just below.
  if (!folder.empty()) std::filesystem::create_directories(folder, error);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  bool written = file != nullptr;
  if (file != nullptr) {
    written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed even after a short write, hence fclose stands first in the condition. Its
    // result counts too: buffered bytes may reach the disk only here, so a full disk can show up
    // this late.
    written = std::fclose(file) == 0 && written;
  }
  if (!written) showArnoldWriteError(path);
  return written;
}

void* HrdARPPExportCmd::creator() { return new HrdARPPExportCmd; }

MSyntax HrdARPPExportCmd::newSyntax() {
  MSyntax syntax;
  syntax.addFlag("-em", "-exportMode", MSyntax::kLong);
  return syntax;
}

MStatus HrdARPPExportCmd::parseArgs(const MArgList& args) {
  MStatus status;
  MArgDatabase db(syntax(), args, &status);
  // Arguments that do not fit the syntax end the command here, before a setting is read or a file
  // written.
  if (!status) return status;
  int value = 0;
  if (db.isFlagSet("-em")) {
    db.getFlagArgument("-em", 0, value);
    exportMode = static_cast<short>(value);
  }
  if (db.isFlagSet("-exportMode")) {
    db.getFlagArgument("-exportMode", 0, value);
    exportMode = static_cast<short>(value);
  }
  return MS::kSuccess;
}

MStatus HrdARPPExportCmd::doIt(const MArgList& args) {
  const MStatus parsed = parseArgs(args);
  if (!parsed) return parsed;
  if (!readExportSettings()) return MS::kFailure;
  if (exportMode == 0) {
    // A folder "out" and a name "crowd" give "out/crowd/ProcPrimAssets/". Only this mode adds the
    // subfolder; the scene file is written with outputRoot as readExportSettings left it.
    outputRoot += "/ProcPrimAssets/";
    MGlobal::executeCommand(kArnoldRestPoseCommand);
    if (!writeAgentMain() || !writeSkinWeights() || !writeGeometryFiles()) return MS::kFailure;
    return MS::kSuccess;
  }
  return writeSceneFile() ? MS::kSuccess : MS::kFailure;
}

// Sets outputRoot afresh, so it must run before doIt appends to it. Both refusals happen before
// anything is written.
bool HrdARPPExportCmd::readExportSettings() {
  const MObject settings = findGlobalNode();
  if (settings.isNull()) {
    MGlobal::displayError("No HrdGlobal node in the scene: the Arnold export has no output folder.");
    return false;
  }
  MFnDependencyNode fn(settings);
  const MString folder = fn.findPlug("outARFd", false).asString();
  // An empty folder would make the root begin with "/" and send the files to the top of the file
  // system.
  if (folder.length() == 0) {
    MGlobal::displayError("The HrdGlobal node's outARFd is empty: the Arnold export has no folder.");
    return false;
  }
  outputRoot = folder + "/" + fn.findPlug("outARNm", false).asString();
  procFolder = fn.findPlug("arProc", false).asString();
  return true;
}

void HrdARPPExportCmd::gatherSkinnedMeshes(const std::vector<ArnoldAgentType>& types) {
  skinnedMeshes.clear();
  skinnedTypes.clear();
  skinnedGeometries.clear();
  std::vector<std::vector<int>> used;
  for (std::size_t t = 0; t < types.size(); ++t) {
    for (unsigned int j = 0; j < types[t].geometries.length(); ++j) {
      MeshSkinWeights weights;
      // Meshes without readable skin weights are skipped, but j still counts them, so
      // skinnedGeometries keeps each mesh's position in its type's full list. skinnedTypes
      // likewise holds the position in `types`, not the type number.
      if (!readMeshSkinWeights(types[t].geometries[j], types[t].bones, &weights)) continue;
      skinnedMeshes.append(types[t].geometries[j]);
      skinnedTypes.push_back(static_cast<int>(t));
      skinnedGeometries.push_back(static_cast<int>(j));
      std::vector<int> bones;
      // Collects each bone once, in the order of first use: influences on bones 3, 0, 3 give the
      // list 3, 0.
      for (const SkinInfluence& influence : weights.influences) {
        if (std::find(bones.begin(), bones.end(), influence.bone) == bones.end()) bones.push_back(influence.bone);
      }
      used.push_back(std::move(bones));
    }
  }
  if (!usedBones) usedBones = std::make_unique<std::vector<std::vector<int>>>(std::move(used));
}

bool HrdARPPExportCmd::writeAgentMain() {
  melPrint("Export Agent Main...", true);
  MGlobal::executeCommand(kArnoldRestPoseCommand);
  const std::string root = outputRoot.asChar();
  for (const ArnoldAgentType& t : collectArnoldAgentTypes()) {
    // A type without bones gets no skeleton file, and that does not count as a failure.
    if (t.bones.length() == 0) continue;
    ArnoldSkeleton skeleton;
    // Tree line b and the b-th group of twelve matrix values describe the same joint, so both are
    // added in one pass.
    for (unsigned int b = 0; b < t.bones.length(); ++b) {
      skeleton.treeLines.emplace_back(t.boneLines[b].asChar());
      appendArnoldInverseRows(t.bones[b], &skeleton.inverseRows);
    }
    if (!writeArnoldAssetPair(arnoldAgentMainPath(root, t.type), agentMainBinary(skeleton), agentMainText(skeleton),
                              true))
      return false;
  }
  return true;
}

bool HrdARPPExportCmd::writeSkinWeights() {
  melPrint("exporting weight....", true);
  const std::string root = outputRoot.asChar();
  for (const ArnoldAgentType& t : collectArnoldAgentTypes()) {
    for (unsigned int j = 0; j < t.geometries.length(); ++j) {
      MeshSkinWeights skin;
      const bool skinned = readMeshSkinWeights(t.geometries[j], t.bones, &skin);
      // Dropped influences only cause a warning; the file is still written with the influences
      // that remain.
      for (unsigned int k = 0; k < skin.droppedInfluences.length(); ++k) {
        MGlobal::displayWarning(skin.droppedInfluences[k] + " is not a bone of agent type " + t.type + ": its " +
                                "weights on " + t.geometries[j].partialPathName() + " are left out.");
      }
      // An unskinned mesh's file weights no vertex, so that the procedural's walk goes on past it.
      const ArnoldWeights weights =
          skinned ? arnoldWeightsOf(skin) : unskinnedWeights(MFnMesh(t.geometries[j]).numVertices());
      // Every mesh gets a weight file, skinned or not, so the numbers j have no gaps and weight
      // file j belongs to the geometry file j that writeGeometryFiles writes.
      if (!writeArnoldAssetPair(arnoldWeightPath(root, t.type, static_cast<int>(j)), weightBinary(weights),
                                weightText(weights), true))
        return false;
    }
  }
  return true;
}

bool HrdARPPExportCmd::writeGeometryFiles() {
  melPrint("Export Geo Info ...", true);
  const std::string root = outputRoot.asChar();
  for (const ArnoldAgentType& t : collectArnoldAgentTypes()) {
    for (unsigned int j = 0; j < t.geometries.length(); ++j) {
      // Points and normals are taken in object space, so transforms above the mesh do not enter
      // the file.
      const ArnoldMesh mesh = readArnoldMesh(t.geometries[j]);
      if (!writeArnoldAssetPair(arnoldGeometryPath(root, t.type, static_cast<int>(j)), geometryBinary(mesh),
                                geometryText(mesh), false))
        return false;
    }
  }
  return true;
}

}  // namespace throng
