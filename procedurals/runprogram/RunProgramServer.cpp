/*
 * Turns one request line into the bytes of one answer. answer() cuts the line into tokens, finds
 * the skeleton, geometry and weights they name through three caches, and checks these against each
 * other and the pose. Only then does it fill the shared buffer, once per motion sample: pose
 * matrices, blend matrices, skinned values, then the geometry text with its blocks replaced. A
 * request refused by a check thus leaves no half-written answer. The returned reference points at
 * that buffer, which the next request overwrites.
 */
#include "procedurals/runprogram/RunProgramServer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace throng {

namespace {

constexpr const char* kRunProgramSessionMarker = "ThrongSession:";

// Appends "%f " for every value of every whole triple of `values`.
void appendAnswerTriples(std::string& out, const std::vector<float>& values) {
  // Adding to i, not subtracting from the unsigned size, keeps an empty list from wrapping round.
  // With 7 values i takes 0 and 3, and the seventh value is dropped.
  for (std::size_t i = 0; i + 2 < values.size(); i += 3) {
    for (std::size_t k = 0; k < 3; ++k) {
      appendFixedSix(out, values[i + k]);
      out.push_back(' ');
    }
  }
}

// The geometry text of one sample: P (and N) blocks replaced, every other line as it stands.
void appendAnswerSample(std::string& out, const MeshGeometry& geometry, const std::vector<float>& points,
                  const std::vector<float>& normals) {
  const TextBlock pBlock = geometry.blocks[MeshGeometry::kPointBlock];
  const bool polygons = geometry.kind == MeshKind::Polygons;
  const TextBlock nBlock = polygons ? geometry.blocks[MeshGeometry::kNormalBlock] : TextBlock{};
  for (std::size_t i = 0; i < geometry.lines.size(); ++i) {
    const TextBlock* block = nullptr;
    const char* header = nullptr;
    const std::vector<float>* values = nullptr;
    if (i >= pBlock.first && i <= pBlock.last) {
      block = &pBlock;
      header = "\"vertex point P\" [ ";
      values = &points;
    } else if (polygons && i >= nBlock.first && i <= nBlock.last) {
      block = &nBlock;
      header = "\"facevarying normal N\" [ ";
      values = &normals;
    }
    if (block == nullptr) {
      out.append(geometry.lines[i]);
      out.push_back('\n');
      continue;
    }
    if (i == block->first) {
      out.append(header);
      appendAnswerTriples(out, *values);
    }
    if (i == block->last) out.append("] \n");
  }
}

// The lines of a geometry text are passed to the renderer as they stand; one holding the byte
// 0xFF would end the answer early, and the renderer would take the rest for the next answer.
bool geometryLinesPassThrough(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line.find('\xff') != std::string::npos) return false;
  }
  return true;
}

}  // namespace

void appendFixedSix(std::string& out, float value) {
  const double v = static_cast<double>(value);
  char text[128];
  if (std::isfinite(v)) {
    // Exact decimal rounding, as the C library's "%f" in the "C" locale.
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 6);
    if (r.ec == std::errc()) {
      out.append(text, static_cast<std::size_t>(r.ptr - text));
      return;
    }
  }
  // Infinities and NaNs come here. snprintf returns the length it wanted, so the count is capped
  // at what the buffer can hold.
  const int n = std::snprintf(text, sizeof text, "%f", v);
  if (n > 0) out.append(text, std::min(static_cast<std::size_t>(n), sizeof text - 1));
}

std::string RunProgramServer::emptyAnswer() { return std::string("\n\xff", 2); }

const std::string& RunProgramServer::answerEmpty() {
  out_.assign("\n\xff", 2);
  return out_;
}

const std::string& RunProgramServer::answer(const std::string& line) {
  const std::size_t marker = line.find(kRunProgramSessionMarker);
  if (marker == std::string::npos) return answerEmpty();
  const std::vector<std::string_view> tokens = splitBlankTerminated(line, marker);
  // Token 0 is the marker and 1 to 6 are folder, type, mesh, motion flag and the two shutter
  // times, so eight tokens mean at least one for the pose.
  if (tokens.size() < 8) return answerEmpty();

  const std::string folder(tokens[1]);
  const int agentType = truncatedInt(tokens[2]);
  const int mesh = truncatedInt(tokens[3]);
  const bool motionBlur = truncatedInt(tokens[4]) == 1;
  const float shutterOpen = static_cast<float>(cLocaleAtof(tokens[5]));
  const float shutterClose = static_cast<float>(cLocaleAtof(tokens[6]));
  const PoseSamples pose =
      splitPoseSamples(readPoseValues(std::vector<std::string_view>(tokens.begin() + 7, tokens.end())), motionBlur);

  const std::string typeFolder = folder + "/HrdAgentType" + std::to_string(agentType) + "/";
  const std::string meshText = std::to_string(mesh) + ".txt";
  // The three references point into three different caches. A second get() on the same cache could
  // move its entries and leave the earlier reference dangling, so a request makes one lookup in
  // each.
  const auto& skeletonEntry = skeletons_.get(typeFolder + "HrdAgentMain.txt", readSkeletonText);
  const auto& geometryEntry =
      geometries_.get(typeFolder + "HrdGeoFiles/HrdGeo" + meshText, [](std::vector<std::string> lines) {
        return readGeometryText(std::move(lines), kVertexIndices | kPoints | kNormals);
      }, geometryLinesPassThrough);
  const auto& weightEntry = weights_.get(typeFolder + "HrdGeoFiles/HrdWeight" + meshText, readWeightText);

  const ProcSkeleton& bones = skeletonEntry.model;
  if (!skeletonEntry.usable || checkBones(bones, pose.poseCount) != SkinCheck::Passed) return answerEmpty();
  const MeshGeometry& mesh3d = geometryEntry.model;
  const bool polygons = mesh3d.kind == MeshKind::Polygons;
  if (!geometryEntry.usable || !weightEntry.usable ||
      checkMesh(bones, weightEntry.model, mesh3d, polygons) != SkinCheck::Passed) {
    return answerEmpty();
  }

  std::string& out = out_;
  out.clear();
  if (motionBlur) {
    out.append("MotionBegin [ ");
    appendFixedSix(out, shutterOpen);
    out.push_back(' ');
    appendFixedSix(out, shutterClose);
    out.append(" ] \n");
  }
  const int sampleCount = motionBlur ? 2 : 1;
  for (int s = 0; s < sampleCount; ++s) {
    const std::vector<SkinMatrix> poseMats = poseMatrices(s == 0 ? pose.pose0 : pose.pose1, bones.boneCount);
    const std::vector<SkinMatrix> blends = blendMatrices(bones, poseMats, weightEntry.model);
    const std::vector<float> points = skinPoints(mesh3d.points, blends);
    const std::vector<float> normals =
        polygons ? skinNormals(mesh3d.normals, mesh3d.vertexIndices, blends) : std::vector<float>();
    appendAnswerSample(out, mesh3d, points, normals);
    // Written with or without blur: it parts the two samples, and a still answer has one more line
    // break before its closing pair.
    if (s == 0) out.append("\n");
  }
  if (motionBlur) out.append("MotionEnd \n");
  out.append("\n\xff", 2);
  return out_;
}

}  // namespace throng
