/*
 * Lists a folder's entries and keeps the number from each name that fits the prefix and suffix; a
 * listing error ends the loop without throwing.
 */
#include "procedurals/common/AssetFolders.h"

#include <algorithm>

namespace throng {

std::vector<int> numberedEntries(const std::filesystem::path& dir, const std::string& prefix,
                                 const std::string& suffix) {
  std::vector<int> numbers;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // Nine digits reach at most 999999999, which fits a 32-bit int, so stoi cannot overflow. "0"
    // passes but "07" does not.
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos ||
        (digits.size() > 1 && digits[0] == '0')) {
      continue;
    }
    numbers.push_back(std::stoi(digits));
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

}  // namespace throng
