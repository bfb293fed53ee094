#pragma once
/// HrdParseRandTexCmd: finds the numbered texture sequences of the scene (files name_<n>.ext for
/// n from a start upward) and records them in the scene's texture-info node HrdTexInfo, which the
/// agents' shading reads to give each agent its own variant (render/Shading.h, pickRandomTexture).
///
/// Texture paths come from file texture nodes that feed a colour, displacement or transparency
/// input, and from path-like dynamic text attributes of the shader holder nodes (point clouds,
/// ".ptc", left out). The node is rewritten whole on every run: the kept sequences at indices 0,
/// 1, … and "_NULL_" after them, so nothing of an earlier run is left to match. A single file is no
/// sequence; a file named twice is kept once. No flags, no result; not undoable.

#include <maya/MArgList.h>
#include <maya/MObject.h>
#include <maya/MPxCommand.h>
#include <maya/MString.h>

#include <string>
#include <vector>

namespace throng {

/// True when a shader holder's text looks like a texture path: a "/" anywhere, or a "\\" after
/// the first character (a drive-letter path such as "C:\\tex\\a_1.tif"), and no ".ptc" (point
/// clouds are no textures).
bool looksLikeTexturePath(const std::string& text);

class HrdParseRandTexCmd : public MPxCommand {
 public:
  static void* creator();
  MStatus doIt(const MArgList& args) override;
  bool isUndoable() const override { return false; }

  /// Records the sequence of the file at `path` when it names one.
  void scanTextureSequence(const MString& path);
  /// Scans the node's texture file when the node feeds a colour, displacement or transparency input.
  void scanFileTexture(const MObject& fileNode);
  /// Scans every path-like dynamic text attribute of a shader holder node.
  void scanShaderPaths(const MObject& shaderNode);
  /// Writes the recorded sequences into the texture-info node.
  void writeTextureInfo(const MObject& textureInfo) const;

  std::vector<std::string> texFullNames;
  std::vector<std::string> texNamePres;
  std::vector<std::string> texExts;
  std::vector<int> texStartIds;
  std::vector<int> texEndIds;
};

}  // namespace throng
