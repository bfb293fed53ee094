#pragma once
/// What the procedurals that read every asset of a folder at once share: the numbered entries of a
/// folder ("HrdAgentType3", "HrdGeo12.txt"), and a cache made once per folder text.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace throng {

/// The numbers n of the entries of `dir` named `prefix` + n + `suffix`, n in decimal without
/// leading zeros (at most nine digits), ascending. None when the folder cannot be read.
std::vector<int> numberedEntries(const std::filesystem::path& dir, const std::string& prefix,
                                 const std::string& suffix);

/// The cache of `folder`, made by `load(folder, cache)` the first time the folder text is named.
/// Concurrent first calls wait for the one load; caches never change or go away afterwards, so
/// their readers take no lock.
template <typename Cache, typename Load>
const Cache& cacheOfFolder(const std::string& folder, Load load) {
  static std::mutex folderLoadLock;
  static auto* caches = new std::map<std::string, std::unique_ptr<Cache>>();
  std::lock_guard<std::mutex> hold(folderLoadLock);
  std::unique_ptr<Cache>& entry = (*caches)[folder];
  if (!entry) {
    auto cache = std::make_unique<Cache>();
    load(folder, *cache);
    entry = std::move(cache);
  }
  return *entry;
}

}  // namespace throng
