#include "world/FootMapCommand.h"

#include "agent/AgentRecords.h"
#include "core/HostMath.h"
#include "core/NodeTypeIds.h"
#include "core/PlugValues.h"
#include "core/SceneGraph.h"
#include "core/SceneLookups.h"
#include "core/ScriptPrint.h"
#include "core/TextHelpers.h"
#include "motion/ChannelInterface.h"
#include "world/EnvironmentScene.h"
#include "world/FootMap.h"
#include "world/PostPlacementSteps.h"

#include <maya/MBoundingBox.h>
#include <maya/MDagPath.h>
#include <maya/MEulerRotation.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MImage.h>
#include <maya/MItDag.h>
#include <maya/MItDependencyGraph.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MMatrix.h>
#include <maya/MObjectArray.h>
#include <maya/MPlug.h>
#include <maya/MTransformationMatrix.h>

#include <cmath>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace throng {
namespace {

constexpr const char* kPrintHolderMarker = "FootMap_";
constexpr const char* kPrintMeshMarker = "HrdFootMap_";
constexpr const char* kBaseMeshPrefix = "HrdFootMapBase";

// The vertical ray under each foot, cast in the terrain mesh's own space.
constexpr float kRayStartY = -8888.0f;
constexpr float kRayLength = 17500.0f;
constexpr float kRayTolerance = 0.1f;

std::string nodeNameOf(const MObject& node) { return MFnDependencyNode(node).name().asChar(); }

bool contains(const std::string& name, const char* marker) { return name.find(marker) != std::string::npos; }

// The first node of the depth-first walk of the subtree (the root included) named with `marker`.
MObject firstNamedInSubtree(const MObject& root, const char* marker) {
  MItDag it;
  it.reset(root, MItDag::kDepthFirst, MFn::kInvalid);
  for (; !it.isDone(); it.next()) {
    const MObject node = it.currentItem();
    if (contains(nodeNameOf(node), marker)) return node;
  }
  return MObject();
}

MObject lastMeshInSubtree(const MObject& root) {
  MObject last;
  MItDag it;
  it.reset(root, MItDag::kDepthFirst, MFn::kMesh);
  for (; !it.isDone(); it.next()) last = it.currentItem();
  return last;
}

// The "fileTextureName" of the last file texture upstream of the shader of the mesh's shading
// group; false when a step finds nothing.
bool printPictureOf(const MObject& mesh, MString* picture) {
  const MObject shadingGroup = findShadingGroups(mesh);
  if (shadingGroup.isNull()) return false;
  MObject shader = findSurfaceShader(shadingGroup);
  if (shader.isNull()) return false;
  MObject texture;
  MItDependencyGraph walk(shader, MFn::kFileTexture, MItDependencyGraph::kUpstream, MItDependencyGraph::kDepthFirst,
                          MItDependencyGraph::kNodeLevel);
  for (; !walk.isDone(); walk.next()) texture = walk.thisNode();
  if (texture.isNull()) return false;
  *picture = namedPlug(texture, "fileTextureName").asString();
  return true;
}

struct PrintEntry {
  short typeId = 0;
  MString picture;
};

// One entry per agent type whose group holds a print: only the first "FootMap_" node counts.
std::vector<PrintEntry> collectPrintTable() {
  std::vector<PrintEntry> table;
  const MObjectArray groups = collectOriginalAgents();
  for (unsigned int i = 0; i < groups.length(); ++i) {
    const short typeId = plugShort(groups[i], "tempTypeId");
    const MObject holder = firstNamedInSubtree(groups[i], kPrintHolderMarker);
    if (holder.isNull()) continue;
    const MObject mesh = lastMeshInSubtree(holder);
    PrintEntry entry{typeId, MString()};
    if (!mesh.isNull() && printPictureOf(mesh, &entry.picture)) table.push_back(entry);
  }
  return table;
}

const PrintEntry* findPrint(const std::vector<PrintEntry>& table, short typeId) {
  for (const PrintEntry& entry : table) {
    if (entry.typeId == typeId) return &entry;
  }
  return nullptr;
}

// The last mesh of the scene, in node order, whose name passes `test`.
template <class Test>
MObject lastMeshNamed(Test test) {
  MObject last;
  for (MItDependencyNodes it(MFn::kMesh); !it.isDone(); it.next()) {
    if (test(nodeNameOf(it.item()))) last = it.item();
  }
  return last;
}

MMatrix worldMatrixOfNode(const MObject& node) {
  MDagPath path;
  if (!MDagPath::getAPathTo(node, path)) return MMatrix();
  return path.inclusiveMatrix();
}

// Every hit of the vertical rays through (x, z) on the terrain meshes.
class TerrainProbe {
 public:
  TerrainProbe() : meshes_(collectTerrainMeshes()), accelerator_(MFnMesh::autoUniformGridParams()) {}

  std::vector<float> hitHeights(float x, float z) {
    std::vector<float> heights;
    for (unsigned int i = 0; i < meshes_.length(); ++i) {
      MFnMesh mesh(meshes_[i]);
      MFloatPointArray hits;
      if (!mesh.allIntersections(MFloatPoint(x, kRayStartY, z), MFloatVector(0.0f, 1.0f, 0.0f), nullptr, nullptr,
                                 false, MSpace::kObject, kRayLength, false, &accelerator_, false, hits, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, kRayTolerance))
        continue;
      for (unsigned int h = 0; h < hits.length(); ++h) heights.push_back(hits[h].y);
    }
    return heights;
  }

 private:
  MObjectArray meshes_;
  MMeshIsectAccelParams accelerator_;
};

// The prints of one call: each picture read once, its dark pixels scaled to the world size of a
// print pixel (the print mesh's width over the picture's width). A picture that cannot be read
// prints nothing.
class PrintPoints {
 public:
  explicit PrintPoints(const MObject& printMesh) : printMesh_(printMesh) {}

  const std::vector<Float3>& of(const MString& picture) {
    auto found = cache_.find(picture.asChar());
    if (found != cache_.end()) return found->second;
    std::vector<Float3>& points = cache_[picture.asChar()];
    MImage image;
    unsigned int width = 0, height = 0;
    if (image.readFromFile(picture) && image.getSize(width, height) && width > 0) {
      const auto pixelSize = static_cast<float>(planeCellSize(printMesh_, static_cast<int>(width)));
      points = printPoints(image.pixels(), width, height, pixelSize);
    }
    return points;
  }

 private:
  MObject printMesh_;
  std::map<std::string, std::vector<Float3>> cache_;
};

// The foot's stamp: the agent's world rotation (x-y-z angles), then the foot's translation.
FloatMatrix44 stampMatrix(const MMatrix& agentWorld, const MMatrix& foot) {
  MEulerRotation rotation = MTransformationMatrix(agentWorld).eulerRotation();
  rotation.reorderIt(MEulerRotation::kXYZ);
  MTransformationMatrix stamp;
  stamp.rotateTo(rotation);
  stamp.setTranslation(MVector(foot(3, 0), foot(3, 1), foot(3, 2)), MSpace::kTransform);
  return toFloatMatrix44(matrixToFloatMatrix(stamp.asMatrix()));
}

MString framePath(const MString& folder, const MString& name, int offset) {
  return folder + "/" + name + "." + paddedFrameNumber(4, offset) + ".tga";
}

MStatus refuse(const std::string& text) {
  MGlobal::displayError(text.c_str());
  return MS::kFailure;
}

// False, with an error, for a plane without a width.
bool hasWidth(const MObject& mesh) {
  const double width = planeWorldWidth(mesh);
  if (std::isfinite(width) && width > 0.0) return true;
  refuse("The foot map mesh " + nodeNameOf(mesh) + " has no width.");
  return false;
}

}  // namespace

void* HrdGenFootMapCmd::creator() { return new HrdGenFootMapCmd; }

MStatus HrdGenFootMapCmd::doIt(const MArgList&) {
  const MObject global = findGlobalNode();
  if (global.isNull()) {
    MGlobal::displayError("No HrdGlobal node been found, please created in \"Throng > Throng Ready!\".");
    return MS::kSuccess;
  }
  footMapPath = namedPlug(global, "footMapPath").asString();
  footMapName = namedPlug(global, "footMapName").asString();
  footMapLife = plugShort(global, "footMapLife");
  footMapRes = plugShort(global, "footMapRes");
  heightThreshold = plugFloat(global, "heightThreshold");
  try {
    return generateFootMap();
  } catch (const std::bad_alloc&) {
    // The largest resolution asks for 4 GB of pixels, and the pictures copy them.
    return refuse("Not enough memory for a foot map of " + std::to_string(footMapRes) + " x " +
                  std::to_string(footMapRes) + " pixels.");
  }
}

MStatus HrdGenFootMapCmd::generateFootMap() {
  const int resolution = footMapRes;
  if (resolution < 1)
    return refuse("The foot map resolution (footMapRes) must be 1 or more, not " + std::to_string(resolution) + ".");
  const MObject printMesh = lastMeshNamed([](const std::string& n) { return contains(n, kPrintMeshMarker); });
  if (printMesh.isNull())
    return refuse(std::string("No mesh whose name contains \"") + kPrintMeshMarker +
                  "\": the foot map needs the mesh that gives the size of a print.");
  const MObject baseMesh = lastMeshNamed([](const std::string& n) { return n.rfind(kBaseMeshPrefix, 0) == 0; });
  if (baseMesh.isNull())
    return refuse(std::string("No mesh whose name begins with \"") + kBaseMeshPrefix +
                  "\": the foot map needs the plane it covers.");
  if (!hasWidth(printMesh) || !hasWidth(baseMesh)) return MS::kFailure;

  const std::vector<PrintEntry> prints = collectPrintTable();
  FootMapImage map = blankFootMap(resolution);
  if (footMapLife >= 1) {
    MImage previous;
    unsigned int width = 0, height = 0;
    if (previous.readFromFile(framePath(footMapPath, footMapName, -1)) && previous.getSize(width, height))
      fadePreviousFootMap(previous.pixels(), width, height, footMapFadeStep(footMapLife), &map);
  }

  TerrainProbe terrain;
  PrintPoints printPointsOf(printMesh);
  const FloatMatrix44 baseInverse = toFloatMatrix44(matrixToFloatMatrix(worldMatrixOfNode(baseMesh).inverse()));
  const ChannelSender send = channelDataSender();
  std::vector<size_t> pixels;
  for (MItDependencyNodes it(MFn::kLocator); !it.isDone(); it.next()) {
    const MObject agent = it.item();
    if (!hasTypeId(agent, kHrdAgentTypeId)) continue;
    const PrintEntry* print = findPrint(prints, plugShort(agent, "tid"));
    if (print == nullptr) continue;
    const MMatrix agentWorld = worldMatrixOfNode(agent);
    ChannelData request;
    request.code = kChannelFootMapMatrices;
    send(agent, request);
    // The record starts with one identity matrix; the feet follow it.
    for (unsigned int f = 1; f < request.resultMatrices.length(); ++f) {
      const MMatrix& foot = request.resultMatrices[f];
      const auto x = static_cast<float>(foot(3, 0)), y = static_cast<float>(foot(3, 1)),
                 z = static_cast<float>(foot(3, 2));
      if (!footTouchesGround(terrain.hitHeights(x, z), y, heightThreshold)) continue;
      stampPixels(printPointsOf.of(print->picture), stampMatrix(agentWorld, foot), baseInverse, resolution, &pixels);
    }
  }
  printPixels(pixels, &map);

  const MString path = framePath(footMapPath, footMapName, 0);
  if (!writeFootMapImage(path, map.rgba.data(), static_cast<unsigned int>(resolution),
                         static_cast<unsigned int>(resolution)))
    return refuse(std::string("Cannot write the foot map \"") + path.asChar() + "\".");
  melPrint("Done!", true);
  return MS::kSuccess;
}

double planeWorldWidth(const MObject& mesh) {
  if (!mesh.hasFn(MFn::kMesh)) return 0.0;
  const MBoundingBox box = MFnDagNode(mesh).boundingBox();
  double scale[3] = {1.0, 1.0, 1.0};
  MTransformationMatrix(worldMatrixOfNode(mesh)).getScale(scale, MSpace::kTransform);
  return std::fabs(2.0 * box.min().x * scale[0]);
}

double planeCellSize(const MObject& mesh, int n) { return planeWorldWidth(mesh) / n; }

MStatus writeFootMapImage(const MString& path, const unsigned char* pixels, unsigned int width, unsigned int height) {
  MImage image;
  MStatus status = image.create(width, height, 4, MImage::kByte);
  if (!status) return status;
  status = image.setPixels(const_cast<unsigned char*>(pixels), width, height);
  if (!status) return status;
  return image.writeToFile(path, "tga");
}

}  // namespace throng
