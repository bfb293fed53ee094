// throng-host: the headless host program. Loads plug-ins and reports what they registered.

#include <mayahost/Host.h>
#include <mayahost/Log.h>
#include <mayahost/NodeClass.h>
#include <mayahost/Viewport.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Options {
  std::vector<std::string> plugins;
  int apiVersion = 0;
  bool help = false;
  std::string snapshot;  ///< PNG file to save the active view to, once the scene is ready
  int views = 1;         ///< 3-D views: 1, or 0 for a batch host
};

void usage(FILE* out) {
  std::fprintf(out,
               "usage: throng-host [-p PLUGIN]... [--api VERSION]\n"
               "  -p PLUGIN      load a plug-in library (repeatable)\n"
               "  --api VERSION  play this host interface version (e.g. 201400); by default the\n"
               "                 version named by the first plug-in loaded\n"
               "  --snapshot FILE.png  draw the active 3-D view of the scene and save it as a PNG\n"
               "  --views 0|1    number of 3-D views (default 1; 0 runs as a batch host)\n");
}

bool parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "throng-host: %s needs a value\n", a.c_str());
        return false;
      }
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "-h" || a == "--help") {
      o->help = true;
    } else if (a == "-p") {
      if (!value(&v)) return false;
      o->plugins.push_back(v);
    } else if (a == "--api") {
      if (!value(&v)) return false;
      o->apiVersion = mhost::parseApiVersion(v);
      if (!o->apiVersion) {
        std::fprintf(stderr, "throng-host: not a host interface version: %s\n", v.c_str());
        return false;
      }
    } else if (a == "--snapshot") {
      if (!value(&o->snapshot)) return false;
    } else if (a == "--views") {
      if (!value(&v)) return false;
      if (v != "0" && v != "1") {
        std::fprintf(stderr, "throng-host: --views takes 0 or 1, not %s\n", v.c_str());
        return false;
      }
      o->views = v == "1" ? 1 : 0;
    } else {
      std::fprintf(stderr, "throng-host: unknown option %s\n", a.c_str());
      return false;
    }
  }
  return true;
}

void report(const mhost::PluginRecord& p) {
  auto list = [](const char* what, const std::vector<std::string>& names) {
    std::printf("  %s (%zu):", what, names.size());
    for (const std::string& n : names) std::printf(" %s", n.c_str());
    std::printf("\n");
  };
  std::printf("Plug-in %s %s by %s, built for API %s\n", p.name.c_str(), p.version.c_str(), p.vendor.c_str(),
              p.apiVersionText.c_str());
  list("node types", p.nodeTypes);
  list("commands", p.commands);
  list("context commands", p.contexts);
  std::fflush(stdout);
}

bool saveSnapshot(const std::string& path) {
  std::string error;
  if (!mhost::snapshotActiveView(path, 640, 480, &error)) {
    std::fprintf(stderr, "throng-host: cannot save the view to %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, &options)) {
    usage(stderr);
    return 2;
  }
  if (options.help) {
    usage(stdout);
    return 0;
  }
  mhost::setEcho(true);
  if (options.apiVersion && !mhost::setEmulatedApiVersion(options.apiVersion)) {
    std::fprintf(stderr, "throng-host: this host plays versions 2010 to 2014 only\n");
    return 2;
  }
  mhost::setNumberOf3dViews(options.views);
  int failures = 0;
  std::vector<std::string> loaded;
  for (const std::string& path : options.plugins) {
    mhost::PluginRecord* p = nullptr;
    if (!mhost::loadPlugin(path, &p)) {
      ++failures;
      continue;
    }
    loaded.push_back(p->name);
    report(*p);
  }
  if (!options.snapshot.empty() && !saveSnapshot(options.snapshot)) ++failures;
  if (mhost::emulatedApiVersion()) std::printf("Host version %d (API %d)\n", mhost::hostYear(mhost::emulatedApiVersion()), mhost::emulatedApiVersion());
  for (auto it = loaded.rbegin(); it != loaded.rend(); ++it) {
    if (!mhost::unloadPlugin(*it, true)) ++failures;
  }
  return failures ? 1 : 0;
}
