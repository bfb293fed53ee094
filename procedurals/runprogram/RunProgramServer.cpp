#include "procedurals/runprogram/RunProgramServer.h"

#include <cstdio>

namespace throng {

namespace {

constexpr const char* kRunProgramSessionMarker = "ThrongSession:";

// Appends "%f %f %f " for every triple of `values` (the values are printed as doubles, as the C
// library's formatted output prints floats).
void appendTriples(std::string& out, const std::vector<float>& values) {
  char text[3 * 64];
  for (std::size_t i = 0; i + 2 < values.size(); i += 3) {
    const int n = std::snprintf(text, sizeof text, "%f %f %f ", static_cast<double>(values[i]),
                                static_cast<double>(values[i + 1]), static_cast<double>(values[i + 2]));
    if (n > 0 && static_cast<std::size_t>(n) < sizeof text) {
      out.append(text, static_cast<std::size_t>(n));
    } else {
      // Beyond the buffer only for values near the float limits: print each alone.
      for (std::size_t k = 0; k < 3; ++k) {
        std::vector<char> big(static_cast<std::size_t>(std::snprintf(nullptr, 0, "%f ", static_cast<double>(values[i + k]))) + 1);
        std::snprintf(big.data(), big.size(), "%f ", static_cast<double>(values[i + k]));
        out.append(big.data(), big.size() - 1);
      }
    }
  }
}

// The geometry text of one sample: P (and N) blocks replaced, every other line as it stands.
void appendSample(std::string& out, const MeshGeometry& geometry, const std::vector<float>& points,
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
      appendTriples(out, *values);
    }
    if (i == block->last) out.append("] \n");
  }
}

std::string motionTime(const char* format, float open, float close) {
  char text[128];
  const int n = std::snprintf(text, sizeof text, format, static_cast<double>(open), static_cast<double>(close));
  if (n > 0 && static_cast<std::size_t>(n) < sizeof text) return std::string(text, static_cast<std::size_t>(n));
  std::vector<char> big(static_cast<std::size_t>(n) + 1);
  std::snprintf(big.data(), big.size(), format, static_cast<double>(open), static_cast<double>(close));
  return std::string(big.data(), static_cast<std::size_t>(n));
}

}  // namespace

std::string RunProgramServer::emptyAnswer() { return std::string("\n\xff", 2); }

std::string RunProgramServer::answer(const std::string& line) {
  const std::size_t marker = line.find(kRunProgramSessionMarker);
  if (marker == std::string::npos) return emptyAnswer();
  const std::vector<std::string_view> tokens = splitBlankTerminated(line, marker);
  if (tokens.size() < 8) return emptyAnswer();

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
  const auto& skeletonEntry = skeletons_.get(typeFolder + "HrdAgentMain.txt", readSkeletonText);
  const auto& geometryEntry =
      geometries_.get(typeFolder + "HrdGeoFiles/HrdGeo" + meshText, [](std::vector<std::string> lines) {
        return readGeometryText(std::move(lines), kVertexIndices | kPoints | kNormals);
      });
  const auto& weightEntry = weights_.get(typeFolder + "HrdGeoFiles/HrdWeight" + meshText, readWeightText);

  const ProcSkeleton& bones = skeletonEntry.model;
  if (!skeletonEntry.usable || checkBones(bones, pose.poseCount) != SkinCheck::Passed) return emptyAnswer();
  const MeshGeometry& mesh3d = geometryEntry.model;
  const bool polygons = mesh3d.kind == MeshKind::Polygons;
  if (!geometryEntry.usable || !weightEntry.usable ||
      checkMesh(bones, weightEntry.model, mesh3d, polygons) != SkinCheck::Passed) {
    return emptyAnswer();
  }

  std::string out;
  if (motionBlur) out.append(motionTime("MotionBegin [ %f %f ] \n", shutterOpen, shutterClose));
  const int sampleCount = motionBlur ? 2 : 1;
  for (int s = 0; s < sampleCount; ++s) {
    const std::vector<SkinMatrix> poseMats = poseMatrices(s == 0 ? pose.pose0 : pose.pose1, bones.boneCount);
    const std::vector<SkinMatrix> blends = blendMatrices(bones, poseMats, weightEntry.model);
    const std::vector<float> points = skinPoints(mesh3d.points, blends);
    const std::vector<float> normals =
        polygons ? skinNormals(mesh3d.normals, mesh3d.vertexIndices, blends) : std::vector<float>();
    appendSample(out, mesh3d, points, normals);
    if (s == 0) out.append("\n");
  }
  if (motionBlur) out.append("MotionEnd \n");
  out.append("\n\xff", 2);
  return out;
}

}  // namespace throng
