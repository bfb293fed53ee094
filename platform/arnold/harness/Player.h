// What the Arnold renderer harness does with a scene file: it makes the procedural nodes of the
// file's blocks, loads each procedural library once, checks the version it was built against, and
// plays Init, NumNodes, GetNode and Cleanup for every procedural node, several at once on several
// threads when asked.
#pragma once

#include <ai.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace aiharness {

struct ProceduralLibrary {
  AtProcVtable vtable{};
  std::string error;
};

/// One procedural node of the file and what playing it gave.
struct PlayedNode {
  AtNode* node = nullptr;
  std::string library;  // the file loaded for its "dso"
  std::vector<AtNode*> made;
  std::string error;
};

class Player {
 public:
  /// Reads the scene file and makes its procedural nodes (the session must be active). Blocks of
  /// other types are passed over. False when the file cannot be read.
  bool load(const std::string& path);
  /// Plays every procedural node; `threads` nodes at once.
  void play(int threads);
  /// Every procedural node in file order, each followed by the nodes it made.
  std::string dump() const;

  const std::vector<PlayedNode>& played() const { return played_; }
  const std::vector<std::string>& problems() const { return problems_; }
  int otherBlocks() const { return otherBlocks_; }
  std::size_t madeCount() const;

 private:
  ProceduralLibrary* library(const std::string& file);
  void playOne(PlayedNode& p);

  std::vector<PlayedNode> played_;
  std::map<std::string, std::unique_ptr<ProceduralLibrary>> libraries_;
  std::vector<std::string> problems_;
  int otherBlocks_ = 0;
};

/// The library file a "dso" names: ".dll" becomes the platform's ".so"; a name without either
/// suffix gets ".so".
std::string platformLibraryName(const std::string& dso);

/// True when a procedural built against `version` ("arch.major.minor.fix") can run here: the same
/// architecture and major version, and a minor version no newer than this renderer's.
bool versionCompatible(const std::string& version);

}  // namespace aiharness
