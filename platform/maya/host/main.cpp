// throng-host: the headless host program. Loads plug-ins, opens a scene, runs MEL scripts and
// commands, plays frames, saves the scene and draws the view; the script editor goes to standard
// output.

#include <maya/MTime.h>
#include <mayahost/Host.h>
#include <mayahost/Log.h>
#include <mayahost/NodeClass.h>
#include <mayahost/Scene.h>
#include <mayahost/SceneFile.h>
#include <mayahost/Script.h>
#include <mayahost/TimeControl.h>
#include <mayahost/Viewport.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// A script file (-s) or a MEL command (-c), run in the order given.
struct ScriptStep {
  bool isFile = false;
  std::string text;
};

struct Options {
  std::vector<std::string> plugins;
  std::string openScene;
  std::vector<ScriptStep> steps;
  bool play = false;
  double playStart = 0.0, playEnd = 0.0;
  std::string saveScene;
  int apiVersion = 0;
  bool help = false;
  std::string snapshot;  ///< PNG file to save the active view to, once the scene is ready
  int views = 1;         ///< 3-D views: 1, or 0 for a batch host
};

void usage(FILE* out) {
  std::fprintf(out,
               "usage: throng-host [-p PLUGIN]... [-o SCENE] [-s SCRIPT]... [-c MEL]... [--play START END]\n"
               "                   [--save SCENE] [--snapshot FILE.png] [--api VERSION] [--views 0|1]\n"
               "                   [--project DIR]\n"
               "  -p PLUGIN      load a plug-in library (repeatable)\n"
               "  -o SCENE       open a scene file\n"
               "  -s SCRIPT      run a MEL script file (repeatable; with -c, in the order given)\n"
               "  -c MEL         run MEL text (repeatable)\n"
               "  --play START END  play the frames START to END\n"
               "  --save SCENE   save the scene to a file at the end\n"
               "  --api VERSION  play this host interface version (e.g. 201400); by default the\n"
               "                 version named by the first plug-in loaded\n"
               "  --snapshot FILE.png  draw the active 3-D view of the scene and save it as a PNG\n"
               "  --views 0|1    number of 3-D views (default 1; 0 runs as a batch host)\n"
               "  --project DIR  the project folder that relative file names resolve against\n"
               "                 (default: the working folder)\n");
}

bool number(const std::string& text, double* out) {
  char* end = nullptr;
  *out = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == '\0';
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
    } else if (a == "-o") {
      if (!value(&o->openScene)) return false;
    } else if (a == "-s" || a == "-c") {
      if (!value(&v)) return false;
      o->steps.push_back(ScriptStep{a == "-s", v});
    } else if (a == "--play") {
      std::string start, end;
      if (!value(&start) || !value(&end)) return false;
      if (!number(start, &o->playStart) || !number(end, &o->playEnd)) {
        std::fprintf(stderr, "throng-host: --play takes two frame numbers, not %s %s\n", start.c_str(),
                     end.c_str());
        return false;
      }
      o->play = true;
    } else if (a == "--save") {
      if (!value(&o->saveScene)) return false;
    } else if (a == "--snapshot") {
      if (!value(&o->snapshot)) return false;
    } else if (a == "--views") {
      if (!value(&v)) return false;
      if (v != "0" && v != "1") {
        std::fprintf(stderr, "throng-host: --views takes 0 or 1, not %s\n", v.c_str());
        return false;
      }
      o->views = v == "1" ? 1 : 0;
    } else if (a == "--project") {
      if (!value(&v)) return false;
      mhost::setProjectFolder(v);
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

bool runStep(const ScriptStep& step) {
  if (!step.isFile) {
    if (mhost::runMel(step.text, false, nullptr)) return true;
    std::fprintf(stderr, "throng-host: the MEL command failed: %s\n", step.text.c_str());
    return false;
  }
  std::ifstream in(step.text, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "throng-host: cannot read the script %s\n", step.text.c_str());
    return false;
  }
  if (mhost::runMel(text.str(), false, nullptr)) return true;
  std::fprintf(stderr, "throng-host: the script %s failed\n", step.text.c_str());
  return false;
}

// The scene work after the plug-ins are in: open, scripts and commands, play, picture, save.
// Stops at the first step that fails.
bool runScene(const Options& o) {
  if (!o.openScene.empty() && !mhost::openSceneFile(o.openScene)) {
    std::fprintf(stderr, "throng-host: cannot open the scene %s\n", o.openScene.c_str());
    return false;
  }
  for (const ScriptStep& step : o.steps) {
    if (!runStep(step)) return false;
  }
  if (o.play) {
    const MTime::Unit unit = MTime::uiUnit();
    if (!mhost::playRange(MTime(o.playStart, unit), MTime(o.playEnd, unit))) {
      std::fprintf(stderr, "throng-host: cannot play the frames %g to %g\n", o.playStart, o.playEnd);
      return false;
    }
  }
  if (!o.snapshot.empty() && !saveSnapshot(o.snapshot)) return false;
  if (!o.saveScene.empty() && !mhost::saveSceneFile(o.saveScene)) {
    std::fprintf(stderr, "throng-host: cannot save the scene to %s\n", o.saveScene.c_str());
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
  // A new scene: the world, time1 and the startup cameras.
  mhost::Scene::current().newScene();
  int failures = 0;
  for (const std::string& path : options.plugins) {
    mhost::PluginRecord* p = nullptr;
    if (!mhost::loadPlugin(path, &p)) {
      ++failures;
      continue;
    }
    report(*p);
  }
  if (!failures && !runScene(options)) ++failures;
  if (mhost::emulatedApiVersion())
    std::printf("Host version %d (API %d)\n", mhost::hostYear(mhost::emulatedApiVersion()),
                mhost::emulatedApiVersion());
  // At exit the plug-ins still loaded go, the last loaded first; one a script unloaded already
  // is not unloaded again.
  std::vector<mhost::PluginRecord*> still = mhost::loadedPlugins();
  for (auto it = still.rbegin(); it != still.rend(); ++it) {
    if (!mhost::unloadPlugin((*it)->name, true)) ++failures;
  }
  return failures ? 1 : 0;
}
