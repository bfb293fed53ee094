#pragma once
/// The text of a fetched pose in matrix form, as the render-time procedurals read it: per bone its
/// twelve world-matrix values (rows 0 to 3, columns 0 to 2), each "%f" cut after the fifth decimal
/// and followed by one blank. A bone that does not move a geometry is written "* " (the procedural
/// reads twelve zeros). Host-free.

#include <cstddef>
#include <string>
#include <vector>

namespace throng {

/// One text per whole group of twelve values, in order; a shorter rest is left out.
std::vector<std::string> formatPoseStrings(const std::vector<double>& values);
/// The same from a plain array of `count` values.
std::vector<std::string> formatPoseStrings(const double* values, std::size_t count);

/// Appends one bone's twelve pose numbers, each followed by a blank.
void appendBonePose(const double values[12], std::string* poseText);

/// Appends the pose text of one geometry: for each bone b of the agent type (`boneCount`), its text
/// when `used[b]` is set and a text exists for it, otherwise "* ".
void appendGeometryPose(const std::vector<std::string>& boneTexts, const std::vector<bool>& used,
                        std::size_t boneCount, std::string* poseText);

}  // namespace throng
