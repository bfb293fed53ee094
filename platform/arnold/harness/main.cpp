// throng-ai: plays the Arnold renderer for a scene file. It makes the file's procedural nodes,
// loads their libraries, plays each node's callbacks and, with --dump, writes every node made.
#include "Player.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: throng-ai FILE.ass [--threads N] [--dump OUT]\n"
               "  Plays every procedural node of FILE.ass: Init, NumNodes, GetNode, Cleanup.\n"
               "  --threads N  play N procedural nodes at once on N threads (default 1)\n"
               "  --dump OUT   write each procedural node and every node it made as text\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, dump;
  int threads = 1;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--threads" && i + 1 < argc) {
      char* end = nullptr;
      long n = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || n < 1 || n > 1024) return usage();
      threads = static_cast<int>(n);
    } else if (arg == "--dump" && i + 1 < argc) {
      dump = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && input.empty()) {
      input = arg;
    } else {
      return usage();
    }
  }
  if (input.empty()) return usage();

  AiBegin();
  aiharness::Player player;
  bool read = player.load(input);
  if (read) player.play(threads);
  bool written = true;
  if (read && !dump.empty()) {
    std::ofstream out(dump, std::ios::binary);
    out << player.dump();
    written = static_cast<bool>(out.flush());
    if (!written) std::fprintf(stderr, "throng-ai: cannot write %s\n", dump.c_str());
  }
  for (const std::string& p : player.problems()) std::fprintf(stderr, "throng-ai: %s\n", p.c_str());
  std::printf("throng-ai: procedural nodes %zu, nodes made %zu, other blocks passed over %d, problems %zu\n",
              player.played().size(), player.madeCount(), player.otherBlocks(), player.problems().size());
  AiEnd();
  return read && written && player.problems().empty() ? 0 : 1;
}
