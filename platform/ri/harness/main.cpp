// throng-ri: plays a RenderMan renderer for a RIB file. It reads the file, expands each procedural
// as a renderer would (run-program helpers, dynamic-load libraries, archives) and, with --dump,
// writes the stream with every procedural replaced by the geometry it gave; with --render, draws
// the meshes of the expanded stream through its camera into PNG pictures.
#include "Expander.h"
#include "Render.h"

#include <rihost/Context.h>
#include <rihost/RibReader.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: throng-ri FILE.rib [--threads N] [--dump OUT] [--render OUT.png]\n"
               "  Expands every procedural of FILE.rib (plain or gzip) as a renderer would.\n"
               "  --threads N       subdivide dynamic-load procedurals on N threads at once (default 1)\n"
               "  --dump OUT        write the stream with each procedural replaced by its geometry\n"
               "  --render OUT.png  draw the meshes through the stream's camera, one picture per\n"
               "                    frame (OUT-0001.png for FrameBegin 1), or OUT.png without frames\n"
               "Every procedural is asked for with the level of detail 1000000.\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, dump, render;
  riharness::ExpanderOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--threads" && i + 1 < argc) {
      char* end = nullptr;
      long n = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || n < 1 || n > 1024) return usage();
      options.threads = static_cast<int>(n);
    } else if (arg == "--dump" && i + 1 < argc) {
      dump = argv[++i];
    } else if (arg == "--render" && i + 1 < argc) {
      render = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && input.empty()) {
      input = arg;
    } else {
      return usage();
    }
  }
  if (input.empty()) return usage();
  // A helper that ends early must not end the harness with it.
  std::signal(SIGPIPE, SIG_IGN);

  rihost::RiRecorder stream;
  rihost::RibReader reader(stream);
  bool ok = reader.parseFile(input);
  for (const std::string& e : reader.errors()) std::fprintf(stderr, "throng-ri: %s\n", e.c_str());
  if (!ok && stream.calls().empty()) return 1;

  riharness::Expander expander(options);
  std::vector<riharness::ExpandedItem> items = expander.expand(stream.calls());
  for (const std::string& p : expander.problems()) std::fprintf(stderr, "throng-ri: %s\n", p.c_str());
  if (!dump.empty() && !riharness::Expander::write(items, dump)) {
    std::fprintf(stderr, "throng-ri: cannot write %s\n", dump.c_str());
    return 1;
  }
  std::size_t problems = expander.problems().size() + reader.errors().size();
  std::size_t pictures = 0;
  if (!render.empty()) {
    riharness::Renderer renderer(render);
    renderer.render(riharness::Expander::flatten(items));
    for (const std::string& p : renderer.problems()) std::fprintf(stderr, "throng-ri: %s\n", p.c_str());
    problems += renderer.problems().size();
    pictures = renderer.pictures().size();
  }
  std::printf("throng-ri: requests %zu, procedurals expanded: run-program %d, dynamic-load %d, archive %d; problems %zu\n",
              stream.calls().size(), expander.runProgramCount(), expander.dynamicLoadCount(), expander.archiveCount(),
              problems);
  if (!render.empty()) std::printf("throng-ri: pictures %zu\n", pictures);
  return problems == 0 ? 0 : 1;
}
