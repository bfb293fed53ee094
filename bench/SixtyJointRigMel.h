#pragma once
// The 60-joint rig of the export benchmarks as MEL: the root "j0" at (0, 10, 0) and five chains of
// 12 joints hanging from it ("j1" to "j59"), made with the host's joint command; the caller
// parents "j0" where it belongs.

#include <string>

namespace benchrig {

constexpr int kSixtyJoints = 60;

inline std::string sixtyJointRigMel() {
  std::string mel = "select -cl;\njoint -n j0 -p 0 10 0;\n";
  int made = 1;
  for (int chain = 0; chain < 5; ++chain) {
    mel += "select -r j0;\n";
    for (int k = 1; k <= 12 && made < kSixtyJoints; ++k, ++made) {
      mel += "joint -n j" + std::to_string(made) + " -p " + std::to_string(chain - 2) + " " +
             std::to_string(10 + k) + " " + std::to_string(0.1 * k) + ";\n";
    }
  }
  return mel;
}

}  // namespace benchrig
