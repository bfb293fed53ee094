// The plug-in must build against the real host unchanged, so product code reaches the host only
// through the host's documented interface: nothing of the stand-in's own (namespace mhost, the
// headers under mayahost/), which the host headers here bring in but the real host does not have.
// Tests and benchmarks drive the stand-in and may use it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Top folders that build but are not product code: the stand-ins, the build's helpers, the
// benchmarks and the examples' end-to-end tests. Product folders are the others with a build file.
bool outsideProduct(const fs::path& top) {
  if (!fs::exists(top / "CMakeLists.txt")) return true;
  const std::string folder = top.filename().string();
  for (const char* skipped : {"platform", "build", "cmake", "bench", "docs", "scripts", "examples"}) {
    if (folder == skipped) return true;
  }
  return folder.empty() || folder[0] == '.';
}

// Each line of a product source that names the stand-in's own interface, as "file:line: text".
std::vector<std::string> standInUses(const fs::path& root) {
  std::vector<std::string> found;
  for (const fs::directory_entry& top : fs::directory_iterator(root)) {
    if (!top.is_directory() || outsideProduct(top.path())) continue;
    for (auto it = fs::recursive_directory_iterator(top.path()); it != fs::recursive_directory_iterator();
         ++it) {
      if (it->is_directory() && it->path().filename() == "tests") {
        it.disable_recursion_pending();
        continue;
      }
      const std::string extension = it->path().extension().string();
      if (!it->is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
      std::ifstream in(it->path());
      int number = 0;
      for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.find("mhost::") != std::string::npos || line.find("<mayahost/") != std::string::npos) {
          found.push_back(fs::relative(it->path(), root).string() + ":" + std::to_string(number) + ": " +
                          line);
        }
      }
    }
  }
  return found;
}

TEST(HostInterface, ProductCodeUsesOnlyTheHostsOwnInterface) {
  const std::vector<std::string> uses = standInUses(THRONG_SOURCE_DIR);
  std::string listed;
  for (const std::string& use : uses) listed += use + "\n";
  EXPECT_TRUE(uses.empty()) << listed;
}

TEST(HostInterface, TheScanFindsAStandInUse) {
  const fs::path root = fs::path(testing::TempDir()) / "host_interface_scan";
  fs::remove_all(root);
  fs::create_directories(root / "agent" / "tests");
  fs::create_directories(root / "platform" / "maya");
  fs::create_directories(root / "notes");
  for (const char* folder : {"agent", "platform"}) std::ofstream(root / folder / "CMakeLists.txt") << "\n";
  std::ofstream(root / "notes" / "Draft.cpp") << "mhost::Scene::current();\n";
  std::ofstream(root / "agent" / "Good.cpp") << "#include <maya/MString.h>\nMString name;\n";
  std::ofstream(root / "agent" / "Bad.h") << "#include <mayahost/Strings.h>\nauto s = mhost::str(name);\n";
  std::ofstream(root / "agent" / "tests" / "fixture.h") << "mhost::Scene::current();\n";
  std::ofstream(root / "platform" / "maya" / "Own.cpp") << "mhost::Scene::current();\n";
  EXPECT_EQ(standInUses(root), (std::vector<std::string>{"agent/Bad.h:1: #include <mayahost/Strings.h>",
                                                         "agent/Bad.h:2: auto s = mhost::str(name);"}));
  fs::remove_all(root);
}

}  // namespace
