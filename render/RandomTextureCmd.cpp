/*
 * Collects texture paths from file nodes and shader holder nodes, expands each into a run of
 * numbered files on disk, and stores the runs in the scene's texture-info node. doIt gathers the
 * nodes first, then scans them; the scans append to five parallel vectors in which one index
 * stands for one sequence. writeTextureInfo filters these into the node's array plugs and closes
 * the list with a marker. The vectors are emptied at the end, after they have been written.
 */
#include "render/RandomTextureCmd.h"

#include "render/ShaderNodes.h"

#include <maya/MDGModifier.h>
#include <maya/MFileObject.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MIntArray.h>
#include <maya/MItDependencyGraph.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MObjectArray.h>
#include <maya/MPlug.h>

#include <cctype>
#include <new>
#include <set>

namespace throng {
namespace {

bool randTexFileExists(const std::string& path, std::string* resolved) {
  MFileObject file;
  file.setRawFullName(path.c_str());
  if (!file.exists()) return false;
  if (resolved) *resolved = file.resolvedFullName().asChar();
  return true;
}

// Nine digits at most keep std::stoi within int: 999999999 still fits, while ten digits might not.
// Empty text, signs and blanks are refused as well.
bool randTexIsNumber(const std::string& text) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

MPlug randTexPlug(const MObject& node, const char* name) {
  return MFnDependencyNode(node).findPlug(name, false);
}

// Blanks every element of an array plug from `from` on, so that no entry of an earlier run is
// left behind the end marker.
void randTexBlankFrom(const MPlug& array, unsigned int from, bool text) {
  // Array plugs are sparse, so the existing logical indices are walked. With elements 0, 1, 2 and
  // 5 and `from` 2, elements 2 and 5 are blanked; none is removed.
  MIntArray indices;
  array.getExistingArrayAttributeIndices(indices);
  for (unsigned int i = 0; i < indices.length(); ++i) {
    if (indices[i] < 0 || static_cast<unsigned int>(indices[i]) < from) continue;
    MPlug element = array.elementByLogicalIndex(static_cast<unsigned int>(indices[i]));
    if (text) {
      element.setString("");
    } else {
      element.setShort(0);
    }
  }
}

}  // namespace

bool looksLikeTexturePath(const std::string& text) {
  const std::size_t backslash = text.find('\\');
  const bool pathLike = (backslash != std::string::npos && backslash > 0) || text.find('/') != std::string::npos;
  return pathLike && text.find(".ptc") == std::string::npos;
}

void* HrdParseRandTexCmd::creator() { return new (std::nothrow) HrdParseRandTexCmd; }

// Splits the resolved path at the last "_" and the last ".": "/tex/skin_3.tif" gives "/tex/skin_",
// 3 and ".tif". It then counts upward from the number in the name, so lower-numbered files are not
// looked for.
void HrdParseRandTexCmd::scanTextureSequence(const MString& rawPath) {
  std::string path;
  if (!randTexFileExists(rawPath.asChar(), &path)) return;
  const std::size_t u = path.rfind('_');
  const std::size_t d = path.rfind('.');
  if (u == std::string::npos || d == std::string::npos || u == 0 || d == 0 || d <= u) return;
  const std::string pre = path.substr(0, u + 1);
  const std::string ext = path.substr(d);
  const std::string digits = path.substr(u + 1, d - u - 1);
  if (!randTexIsNumber(digits)) return;
  const int start = std::stoi(digits);
  auto member = [&](int n) { return randTexFileExists(pre + std::to_string(n) + ext, nullptr); };
  // Members are looked up by their plain number. For "skin_001.tif" this asks for "skin_1.tif",
  // and nothing is recorded if that is missing.
  if (!member(start)) return;
  // The run ends at the first gap: with files 3, 4 and 6 it is 3 to 4. The 32767 limit keeps the
  // end of a run within the short it is stored in.
  int end = start;
  while (end < 32767 && member(end + 1)) ++end;
  texFullNames.push_back(path);
  texNamePres.push_back(pre);
  texExts.push_back(ext);
  texStartIds.push_back(start);
  texEndIds.push_back(end);
}

// Walks downstream plug by plug and matches on plug names, so "blinn1.color" counts, and so does a
// longer name such as "blinn1.colorR". The first match scans the node's file and ends the walk, so
// one node adds at most one sequence.
void HrdParseRandTexCmd::scanFileTexture(const MObject& fileNode) {
  MObject root = fileNode;
  for (MItDependencyGraph it(root, MFn::kInvalid, MItDependencyGraph::kDownstream, MItDependencyGraph::kDepthFirst,
                             MItDependencyGraph::kPlugLevel);
       !it.isDone(); it.next()) {
    const MPlug plug = it.thisPlug();
    if (plug.isNull()) continue;
    const std::string name = plug.name().asChar();
    bool feeds = false;
    for (const char* input : {".color", ".displacement", ".transparency"}) {
      const std::size_t at = name.find(input);
      feeds = feeds || (at != std::string::npos && at > 0);
    }
    if (!feeds) continue;
    scanTextureSequence(randTexPlug(fileNode, "fileTextureName").asString());
    return;
  }
}

void HrdParseRandTexCmd::scanShaderPaths(const MObject& shaderNode) {
  MFnDependencyNode fn(shaderNode);
  for (unsigned int i = 0; i < fn.attributeCount(); ++i) {
    const MObject attribute = fn.attribute(i);
    // Only attributes added to the node are considered; those built into its type are passed over.
    if (!MFnAttribute(attribute).isDynamic()) continue;
    MStatus status;
    const MString value = MPlug(shaderNode, attribute).asString(&status);
    // A value that cannot be read as text fails here and is skipped.
    if (!status) continue;
    if (looksLikeTexturePath(value.asChar())) scanTextureSequence(value);
  }
}

void HrdParseRandTexCmd::writeTextureInfo(const MObject& textureInfo) const {
  randTexPlug(textureInfo, "isRenderAgent").setBool(false);
  randTexPlug(textureInfo, "agentID").setInt(0);
  const MPlug fullName = randTexPlug(textureInfo, "orgFullName");
  const MPlug namePre = randTexPlug(textureInfo, "orgNamePre");
  const MPlug ext = randTexPlug(textureInfo, "orgExt");
  const MPlug startId = randTexPlug(textureInfo, "startID");
  const MPlug endId = randTexPlug(textureInfo, "endID");
  std::set<std::string> written;
  unsigned int kept = 0;
  for (std::size_t i = 0; i < texFullNames.size(); ++i) {
    // Single files are dropped before the set is touched, and a repeated path fails the insert. As
    // `kept` moves only for stored entries, the node's indices have no gaps. A stored run has
    // start below end, so both fit a short.
    if (texStartIds[i] == texEndIds[i] || !written.insert(texFullNames[i]).second) continue;
    fullName.elementByLogicalIndex(kept).setString(texFullNames[i].c_str());
    namePre.elementByLogicalIndex(kept).setString(texNamePres[i].c_str());
    ext.elementByLogicalIndex(kept).setString(texExts[i].c_str());
    startId.elementByLogicalIndex(kept).setShort(static_cast<short>(texStartIds[i]));
    endId.elementByLogicalIndex(kept).setShort(static_cast<short>(texEndIds[i]));
    ++kept;
  }
  randTexBlankFrom(fullName, kept, true);
  randTexBlankFrom(namePre, kept, true);
  randTexBlankFrom(ext, kept, true);
  randTexBlankFrom(startId, kept, false);
  randTexBlankFrom(endId, kept, false);
  // Must follow the blanking, which starts at this same index and would wipe the marker.
  fullName.elementByLogicalIndex(kept).setString("_NULL_");
}

MStatus HrdParseRandTexCmd::doIt(const MArgList&) {
  MObjectArray files, shaders;
  MObject textureInfo;
  for (MItDependencyNodes it; !it.isDone(); it.next()) {
    const MObject node = it.thisNode();
    MFnDependencyNode fn(node);
    if (fn.typeName() == "file") files.append(node);
    if (fn.typeId() == HrdRMShader::kTypeId || fn.typeId() == HrdRMDispMat::kTypeId) shaders.append(node);
    // With several texture-info nodes, the last one met is used.
    if (fn.typeId() == HrdTexInfo::kTypeId) textureInfo = node;
  }
  if (textureInfo.isNull()) {
    MDGModifier modifier;
    textureInfo = modifier.createNode(HrdTexInfo::kTypeId);
    // createNode only queues the node; doIt puts it in the scene, which must happen before its
    // plugs are written.
    modifier.doIt();
  }
  for (unsigned int i = 0; i < files.length(); ++i) scanFileTexture(files[i]);
  for (unsigned int i = 0; i < shaders.length(); ++i) scanShaderPaths(shaders[i]);
  if (!textureInfo.isNull()) writeTextureInfo(textureInfo);
  texFullNames.clear();
  texNamePres.clear();
  texExts.clear();
  texStartIds.clear();
  texEndIds.clear();
  return MS::kSuccess;
}

}  // namespace throng
