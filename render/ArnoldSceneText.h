#pragma once
/// The per-frame Arnold scene file, host-free: one "procedural" block of 33 lines per skinned
/// geometry of every visible agent, naming the Arnold procedural library and carrying, in its
/// `G_` user parameters, the asset root, the agent type, the geometry index, the motion-blur
/// switch and shutter and the pose text; the export folder's "aiShader.ass" follows the blocks.
///
/// File: outputRoot + "/assStandin/assStandinRaw." + four-digit frame + ".ass". Bounds are "%f"
/// cut after the third decimal, the shutter likewise.

#include <string>
#include <vector>

namespace throng {

/// The library file the "dso" line names, in the procedural folder.
constexpr const char* kArnoldProceduralLibrary = "HrdArnoldDSO.so";

/// One procedural block.
struct ArnoldBlock {
  int agentType = 0;
  int geometryIndex = 0;
  std::string geometryName;  ///< the mesh shape's partial path name
  std::string poseText;      ///< sample 0's, then sample 1's with motion blur
  double minCorner[3] = {0, 0, 0};
  double maxCorner[3] = {0, 0, 0};
  std::string shaderName;    ///< " " when the geometry has no shading node
};

/// What every block of one file shares.
struct ArnoldSceneSettings {
  std::string outputRoot;  ///< outARFd + "/" + outARNm
  std::string procFolder;  ///< arProc
  bool motionBlur = false;
  float shutter = 1.0f;
};

/// The scene file's path for the frame text.
std::string arnoldSceneFilePath(const std::string& outputRoot, const std::string& frameText);

/// Grows the block's bounds to hold the box.
void widenArnoldBounds(ArnoldBlock* block, const double minCorner[3], const double maxCorner[3]);

/// Appends block k's 33 lines, each with its line end.
void appendArnoldBlock(const ArnoldSceneSettings& settings, const ArnoldBlock& block, int k, std::string* out);

/// The blocks in order, then the shader file's lines, each followed by a line end.
std::string arnoldSceneText(const ArnoldSceneSettings& settings, const std::vector<ArnoldBlock>& blocks,
                            const std::vector<std::string>& shaderLines);

}  // namespace throng
