// What the renderer harness does with a RIB stream: it expands every procedural as a renderer
// would (run-program helpers kept running, dynamic-load libraries opened once and subdivided on
// worker threads, archives read) and writes the stream with each procedural replaced by the
// geometry it gave.
#pragma once

#include <rihost/Rib.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace riharness {

class RunProgram;

struct ExpanderOptions {
  int threads = 1;              // dynamic-load subdivisions at once
  int answerTimeoutSeconds = 60;  // how long a run-program helper may take per answer
  int maxDepth = 16;            // procedurals that give procedurals, so deep at most
};

/// One request of the expanded stream; a procedural holds what it expanded to.
struct ExpandedItem {
  rihost::RibRequest request;
  bool expanded = false;
  std::vector<ExpandedItem> children;
};

struct DynamicLibrary;

class Expander {
 public:
  explicit Expander(ExpanderOptions options);
  ~Expander();

  /// Expands the procedurals of `requests` (and of what they give, level by level).
  std::vector<ExpandedItem> expand(const std::vector<rihost::RibRequest>& requests);
  /// The expanded stream as requests: each expanded procedural becomes a comment and an attribute
  /// block of what it gave.
  static std::vector<rihost::RibRequest> flatten(const std::vector<ExpandedItem>& items);
  /// Writes the expanded stream as RIB; false when the file cannot be written.
  static bool write(const std::vector<ExpandedItem>& items, const std::string& path);

  /// Problems met, one line each.
  const std::vector<std::string>& problems() const { return problems_; }
  int runProgramCount() const { return runPrograms_; }
  int dynamicLoadCount() const { return dynamicLoads_; }
  int archiveCount() const { return archives_; }

 private:
  void expandLevel(std::vector<ExpandedItem>& items, int depth);
  bool runProgram(const rihost::RibRequest& request, std::vector<rihost::RibRequest>* out);
  bool readArchive(const rihost::RibRequest& request, std::vector<rihost::RibRequest>* out);
  void dynamicLoads(std::vector<ExpandedItem*>& items);
  DynamicLibrary* library(const std::string& name);
  void problem(const rihost::RibRequest& request, const std::string& what);

  ExpanderOptions options_;
  std::map<std::string, std::unique_ptr<RunProgram>> programs_;
  std::map<std::string, std::unique_ptr<DynamicLibrary>> libraries_;
  std::vector<std::string> problems_;
  int runPrograms_ = 0;
  int dynamicLoads_ = 0;
  int archives_ = 0;
};

/// The file a dynamic-load procedural names: ".dll" becomes the platform's ".so", and a name
/// without a suffix gets it.
std::string platformLibraryName(const std::string& name);

}  // namespace riharness
