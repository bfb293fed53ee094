/*
 * Builds the whole text of an Arnold scene file in memory; writing it to disk is left to the
 * caller. arnoldSceneText appends one procedural block per ArnoldBlock through appendArnoldBlock,
 * then the shader lines. A block's place in the vector becomes the number in its name and in
 * G_ppID, so reordering the blocks renumbers them. The bounds must be complete before this, since
 * they are gathered with widenArnoldBounds and here just formatted.
 */
#include "render/ArnoldSceneText.h"

#include "core/Text.h"

#include <algorithm>

namespace throng {

std::string arnoldSceneFilePath(const std::string& outputRoot, const std::string& frameText) {
  return outputRoot + "/assStandin/assStandinRaw." + frameText + ".ass";
}

// Works axis by axis, so the result is the union of both boxes. The corners of a new ArnoldBlock
// are 0, not an empty box: set them from the first box before widening, because a box from 2 to 3
// widened into a new block gives 0 to 3.
void widenArnoldBounds(ArnoldBlock* block, const double minCorner[3], const double maxCorner[3]) {
  for (int i = 0; i < 3; ++i) {
    block->minCorner[i] = std::min(block->minCorner[i], minCorner[i]);
    block->maxCorner[i] = std::max(block->maxCorner[i], maxCorner[i]);
  }
}

namespace {

void appendArnoldCorner(const char* label, const double corner[3], std::string* out) {
  *out += label;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) *out += ' ';
    *out += text::doubleToFixed(corner[i], 3);
  }
  *out += '\n';
}

}  // namespace

void appendArnoldBlock(const ArnoldSceneSettings& settings, const ArnoldBlock& block, int k, std::string* out) {
  const std::string kText = text::intToString(k);
  // The quotes belong to the value, as the scene file needs them around a string.
  const std::string assets = "\"" + settings.outputRoot + "/ProcPrimAssets/\"";
  *out += "\nprocedural\n{\n";
  *out += " name " + block.geometryName + kText + "\n\n";
  appendArnoldCorner(" min ", block.minCorner, out);
  appendArnoldCorner(" max ", block.maxCorner, out);
  *out += "\n dso \"" + settings.procFolder + "/" + kArnoldProceduralLibrary + "\"\n\n";
  *out +=
      " declare G_assetsPath constant STRING\n"
      " declare G_middlePath constant STRING\n"
      " declare G_ppID constant INT\n"
      " declare G_agentID constant INT\n"
      " declare G_geoID constant INT\n"
      " declare G_poly0_subd1 constant INT\n"
      " declare G_motionBlur constant INT\n"
      " declare G_motionShutter constant FLOAT\n"
      " declare G_poseData constant STRING\n\n";
  // The middle path is not read by the procedural: it carries the asset root too.
  *out += " G_assetsPath " + assets + "\n";
  *out += " G_middlePath " + assets + "\n";
  *out += " G_ppID " + kText + "\n";
  *out += " G_agentID " + text::intToString(block.agentType) + "\n";
  *out += " G_geoID " + text::intToString(block.geometryIndex) + "\n";
  *out += " G_poly0_subd1 0\n";
  *out += settings.motionBlur ? " G_motionBlur 1\n" : " G_motionBlur 0\n";
  *out += " G_motionShutter " + text::floatToFixed(settings.shutter, 3) + "\n";
  *out += " G_poseData \"";
  *out += block.poseText;
  *out += "\"\n\n";
  *out += " shader " + block.shaderName + "\n\n}\n";
}

std::string arnoldSceneText(const ArnoldSceneSettings& settings, const std::vector<ArnoldBlock>& blocks,
                            const std::vector<std::string>& shaderLines) {
  std::string out;
  std::size_t size = 0;
  // 900 is an allowance for a block's fixed text and names. It affects the reservation alone, so a
  // longer block still fits.
  for (const ArnoldBlock& block : blocks) size += block.poseText.size() + 900;
  out.reserve(size);
  for (std::size_t k = 0; k < blocks.size(); ++k) appendArnoldBlock(settings, blocks[k], static_cast<int>(k), &out);
  for (const std::string& line : shaderLines) {
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace throng
