#include "Player.h"

#include <aihost/Ass.h>

#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <sstream>
#include <thread>

namespace aiharness {

namespace {

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// "4.0.15.1" into its four numbers; false when it is not of that form.
bool parseVersion(const std::string& text, int parts[4]) {
  std::istringstream in(text);
  char dot = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && (!(in >> dot) || dot != '.')) return false;
    if (!(in >> parts[i]) || parts[i] < 0) return false;
  }
  return in.peek() == std::char_traits<char>::eof() || in.peek() == '\0';
}

}  // namespace

std::string platformLibraryName(const std::string& dso) {
  if (endsWith(dso, ".dll")) return dso.substr(0, dso.size() - 4) + ".so";
  if (endsWith(dso, ".so")) return dso;
  return dso + ".so";
}

bool versionCompatible(const std::string& version) {
  int parts[4];
  if (!parseVersion(version, parts)) return false;
  return parts[0] == AI_VERSION_ARCH_NUM && parts[1] == AI_VERSION_MAJOR_NUM && parts[2] <= AI_VERSION_MINOR_NUM;
}

bool Player::load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problems_.push_back(path + ": cannot be read");
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<aihost::AssBlock> blocks = aihost::readAss(text.str(), path, &problems_);
  for (const aihost::AssBlock& block : blocks) {
    if (block.type != "procedural") {
      ++otherBlocks_;
      continue;
    }
    PlayedNode p;
    p.node = aihost::makeNode(block, path, &problems_);
    if (!p.node) continue;
    const std::string dso = AiNodeGetStr(p.node, "dso");
    if (dso.empty()) {
      p.error = "no dso";
    } else {
      p.library = platformLibraryName(dso);
    }
    played_.push_back(std::move(p));
  }
  return true;
}

ProceduralLibrary* Player::library(const std::string& file) {
  std::unique_ptr<ProceduralLibrary>& lib = libraries_[file];
  if (lib) return lib.get();
  lib = std::make_unique<ProceduralLibrary>();
  // Libraries stay loaded for the life of the process, as the renderer keeps them.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    lib->error = "cannot load " + file + ": " + (why ? why : "unknown reason");
    return lib.get();
  }
  auto loader = reinterpret_cast<AtProcLoader>(dlsym(handle, "ProcLoader"));
  if (!loader) {
    lib->error = file + " has no ProcLoader";
    return lib.get();
  }
  int answer = 0;
  try {
    answer = loader(&lib->vtable);
  } catch (...) {
    lib->error = file + ": ProcLoader threw an exception";
    return lib.get();
  }
  std::string version(lib->vtable.version, strnlen(lib->vtable.version, AI_MAXSIZE_VERSION));
  if (!answer) {
    lib->error = file + ": ProcLoader answered 0";
  } else if (!lib->vtable.Init || !lib->vtable.Cleanup || !lib->vtable.NumNodes || !lib->vtable.GetNode) {
    lib->error = file + ": ProcLoader left a callback out";
  } else if (version.size() == AI_MAXSIZE_VERSION || !versionCompatible(version)) {
    lib->error = file + ": the procedural was built against Arnold \"" + version +
                 "\", which this renderer (" AI_VERSION ") cannot run";
  }
  return lib.get();
}

void Player::playOne(PlayedNode& p) {
  ProceduralLibrary* lib = libraries_.at(p.library).get();
  const AtProcVtable& v = lib->vtable;
  void* user = nullptr;
  try {
    if (!v.Init(p.node, &user)) {
      p.error = "Init failed";
      return;
    }
    int count = v.NumNodes(user);
    if (count < 0) p.error = "NumNodes answered " + std::to_string(count);
    for (int i = 0; i < count; ++i) {
      if (AtNode* made = v.GetNode(user, i)) p.made.push_back(made);
    }
    if (!v.Cleanup(user) && p.error.empty()) p.error = "Cleanup failed";
  } catch (const std::exception& e) {
    p.error = std::string("a callback threw: ") + e.what();
  } catch (...) {
    p.error = "a callback threw an exception";
  }
}

void Player::play(int threads) {
  // Libraries load on the main thread, one load per file, before any node plays.
  std::vector<PlayedNode*> ready;
  for (PlayedNode& p : played_) {
    if (!p.error.empty()) continue;  // a node without a library
    ProceduralLibrary* lib = library(p.library);
    if (lib->error.empty()) {
      ready.push_back(&p);
    } else {
      p.error = lib->error;
    }
  }
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < ready.size(); i = next++) playOne(*ready[i]);
  };
  std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(threads < 1 ? 1 : threads), ready.size());
  std::vector<std::thread> workers;
  for (std::size_t t = 1; t < count; ++t) workers.emplace_back(work);
  work();
  for (std::thread& t : workers) t.join();
  for (const PlayedNode& p : played_)
    if (!p.error.empty()) problems_.push_back(std::string("procedural \"") + AiNodeGetName(p.node) + "\": " + p.error);
}

std::size_t Player::madeCount() const {
  std::size_t n = 0;
  for (const PlayedNode& p : played_) n += p.made.size();
  return n;
}

std::string Player::dump() const {
  std::string out;
  for (std::size_t i = 0; i < played_.size(); ++i) {
    const PlayedNode& p = played_[i];
    out += "# procedural " + std::to_string(i) + " (" + p.library + "): " + std::to_string(p.made.size()) +
           (p.made.size() == 1 ? " node made" : " nodes made") + (p.error.empty() ? "" : "; " + p.error) + "\n";
    out += aihost::dumpNode(p.node);
    for (const AtNode* made : p.made) out += aihost::dumpNode(made);
  }
  return out;
}

}  // namespace aiharness
