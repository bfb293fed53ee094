#pragma once
// What the e2e tests of the render exports compare with their golden folders.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace rendere2e {

/// Every regular file below `root`, relative to it, sorted; none when `root` does not exist.
inline std::vector<std::string> filesBelow(const std::filesystem::path& root) {
  std::vector<std::string> out;
  if (!std::filesystem::exists(root)) return out;
  for (const std::filesystem::directory_entry& e : std::filesystem::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) out.push_back(std::filesystem::relative(e.path(), root).string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace rendere2e
