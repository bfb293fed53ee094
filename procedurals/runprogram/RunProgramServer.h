#pragma once
/// The run-program procedural's service: one request line in, one answer out. The answer is the
/// render mesh's geometry text with its P (and, for polygons, N) block replaced by the skinned
/// values, closed by a line break and the byte 0xFF; a request that cannot be served gets the empty
/// answer ("\n", 0xFF), so that the renderer keeps its helper for the requests that follow. The
/// asset texts are read the first time a path is named and kept, keyed by the path's text.

#include "procedurals/common/Skinning.h"

#include <string>
#include <vector>

namespace throng {

/// Appends the value as the C library's "%f" prints it (six decimals).
void appendFixedSix(std::string& out, float value);

class RunProgramServer {
 public:
  /// The answer to one request line (without its line feed), 0xFF included; valid until the next
  /// request (the answer's buffer is kept from one request to the next).
  const std::string& answer(const std::string& line);
  /// The empty answer of a request that cannot be served.
  static std::string emptyAnswer();

 private:
  const std::string& answerEmpty();

  std::string out_;

  /// The models read from one kind of asset file, keyed by the path's text. An entry is made the
  /// first time a path is named, whether or not the file could be read, and never changes.
  template <typename Model>
  struct AssetCache {
    struct Entry {
      bool usable = false;  // false for a file cut short or refused (a missing file reads as empty)
      Model model;
    };
    std::vector<std::string> paths;
    std::vector<Entry> entries;

    /// The entry of `path`, read with `read` the first time; `accept` may refuse lines that
    /// cannot be served.
    template <typename Read>
    const Entry& get(const std::string& path, Read read,
                     bool (*accept)(const std::vector<std::string>&) = nullptr) {
      const int found = findCachedPath(path, paths);
      if (found >= 0) return entries[static_cast<std::size_t>(found)];
      std::vector<std::string> lines;
      Entry entry;
      entry.usable = readTextLines(path, &lines) != TextFileState::Cut && (accept == nullptr || accept(lines));
      entry.model = read(std::move(lines));
      // Both lists grow together or not at all, even when memory runs out.
      std::string key = path;
      paths.reserve(paths.size() + 1);
      entries.reserve(entries.size() + 1);
      entries.push_back(std::move(entry));
      paths.push_back(std::move(key));
      return entries.back();
    }
  };

  AssetCache<ProcSkeleton> skeletons_;
  AssetCache<MeshGeometry> geometries_;
  AssetCache<WeightTable> weights_;
};

}  // namespace throng
