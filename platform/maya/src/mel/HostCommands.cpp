// The host's commands on time, units, dialogs, plug-ins and files: currentTime,
// playbackOptions, play, setKeyframe, currentUnit, confirmDialog, loadPlugin, unloadPlugin,
// requires, file, sysFile.

#include "HostCommandSupport.h"

#include <maya/MAngle.h>
#include <maya/MDistance.h>
#include <maya/MFnAnimCurve.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <maya/MTime.h>
#include <mayahost/Access.h>
#include <mayahost/Host.h>
#include <mayahost/Mel.h>
#include <mayahost/Progress.h>
#include <mayahost/SceneFile.h>
#include <mayahost/Script.h>
#include <mayahost/Selection.h>
#include <mayahost/Strings.h>
#include <mayahost/TimeControl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace mhost {
namespace {

double uiTime(const MTime& t) {
  return t.as(MTime::uiUnit());
}
MTime fromUiTime(double v) {
  return MTime(v, MTime::uiUnit());
}

// ---- time ----
MSyntax currentTimeSyntax() {
  MSyntax s;
  s.addFlag("-u", "-update", MSyntax::kBoolean);
  s.setObjectType(MSyntax::kStringObjects, 0, 1);
  s.enableQuery(true);
  s.enableEdit(true);
  return s;
}

void currentTimeCommand(const MArgDatabase& db, ScriptResult* out) {
  MStringArray objects;
  db.getObjects(objects);
  if (db.isQuery() || objects.length() == 0) {
    if (!db.isQuery()) throw CommandError("currentTime: Give a time or query it with -q.");
    out->setDouble(uiTime(currentTime()));
    return;
  }
  double v = 0;
  if (!parseMelNumber(mhost::str(objects[0]), &v)) throw CommandError("Error while parsing arguments.");
  if (!changeTime(fromUiTime(v))) throw CommandError("currentTime: The time cannot be set.");
  out->setDouble(uiTime(currentTime()));
}

// ---- script editor ----
MSyntax commandEchoSyntax() {
  MSyntax s;
  s.addFlag("-st", "-state", MSyntax::kBoolean);
  s.enableQuery(true);
  return s;
}

void commandEchoCommand(const MArgDatabase& db, ScriptResult* out) {
  if (db.isQuery()) {
    out->setInt(commandEcho() ? 1 : 0);
    return;
  }
  bool on = false;
  if (!db.isFlagSet("-st") || !db.getFlagArgument("-st", 0, on)) throw CommandError("commandEcho: Give -state on or off.");
  setCommandEcho(on);
}

// Host-only: `hostProgressCancel N` plays a user who cancels the progress window at its
// (N + 1)-th cancellation check (mhost::scriptProgressCancel).
MSyntax hostProgressCancelSyntax() {
  MSyntax s;
  s.setObjectType(MSyntax::kStringObjects, 1, 1);
  return s;
}

void hostProgressCancelCommand(const MArgDatabase& db, ScriptResult*) {
  MStringArray objects;
  db.getObjects(objects);
  double checks = 0;
  if (objects.length() != 1 || !parseMelNumber(mhost::str(objects[0]), &checks))
    throw CommandError("hostProgressCancel: Give the number of checks before the cancel.");
  scriptProgressCancel(static_cast<int>(checks));
}

MSyntax playbackOptionsSyntax() {
  MSyntax s;
  s.addFlag("-min", "-minTime", MSyntax::kDouble);
  s.addFlag("-max", "-maxTime", MSyntax::kDouble);
  s.addFlag("-ast", "-animationStartTime", MSyntax::kDouble);
  s.addFlag("-aet", "-animationEndTime", MSyntax::kDouble);
  s.addFlag("-by", "-by", MSyntax::kDouble);
  s.addFlag("-l", "-loop", MSyntax::kString);
  s.enableQuery(true);
  s.enableEdit(true);
  return s;
}

void playbackOptionsCommand(const MArgDatabase& db, ScriptResult* out) {
  if (db.isQuery()) {
    if (db.isFlagSet("-min")) {
      out->setDouble(uiTime(playbackMin()));
    } else if (db.isFlagSet("-max")) {
      out->setDouble(uiTime(playbackMax()));
    } else if (db.isFlagSet("-ast")) {
      out->setDouble(uiTime(animationStart()));
    } else if (db.isFlagSet("-aet")) {
      out->setDouble(uiTime(animationEnd()));
    } else if (db.isFlagSet("-by")) {
      out->setDouble(playbackBy());
    } else if (db.isFlagSet("-l")) {
      out->setString("continuous");
    } else {
      throw CommandError("playbackOptions: Name the option to query.");
    }
    return;
  }
  auto value = [&db](const char* flag, double fallback) {
    double v = fallback;
    if (db.isFlagSet(flag)) db.getFlagArgument(flag, 0, v);
    return v;
  };
  double min = value("-min", uiTime(playbackMin())), max = value("-max", uiTime(playbackMax()));
  double start = value("-ast", uiTime(animationStart())), end = value("-aet", uiTime(animationEnd()));
  if (max < min) throw CommandError("playbackOptions: The playback range ends before it starts.");
  if (end < start) throw CommandError("playbackOptions: The animation range ends before it starts.");
  // The animation range holds the playback range, as the host keeps it.
  start = std::min(start, min);
  end = std::max(end, max);
  setAnimationRange(fromUiTime(start), fromUiTime(end));
  setPlaybackRange(fromUiTime(min), fromUiTime(max));
  if (db.isFlagSet("-by") && !setPlaybackBy(value("-by", 1.0)))
    throw CommandError("playbackOptions: -by takes a positive step.");
}

MSyntax playSyntax() {
  MSyntax s;
  s.addFlag("-f", "-forward", MSyntax::kBoolean);
  s.addFlag("-st", "-state", MSyntax::kBoolean);
  s.enableQuery(true);
  return s;
}

// Plays the playback range once, each frame a time change (the batch host's form of play).
void playCommand(const MArgDatabase& db, ScriptResult* out) {
  if (db.isQuery()) {
    out->setInt(isPlaying() ? 1 : 0);
    return;
  }
  if (db.isFlagSet("-st")) {
    bool state = true;
    db.getFlagArgument("-st", 0, state);
    if (!state) {
      stopPlaying();
      return;
    }
  }
  if (isPlaying()) throw CommandError("play: The scene is already playing.");
  if (!playRange(playbackMin(), playbackMax(), playbackBy()))
    throw CommandError("play: The range cannot be played.");
}

MSyntax setKeyframeSyntax() {
  MSyntax s;
  s.addFlag("-t", "-time", MSyntax::kDouble);
  s.makeFlagMultiUse("-t");
  s.addFlag("-v", "-value", MSyntax::kDouble);
  s.addFlag("-at", "-attribute", MSyntax::kString);
  s.makeFlagMultiUse("-at");
  s.addFlag("-itt", "-inTangentType", MSyntax::kString);
  s.addFlag("-ott", "-outTangentType", MSyntax::kString);
  s.addFlag("-bd", "-breakdown", MSyntax::kBoolean);
  s.setObjectType(MSyntax::kStringObjects);
  s.useSelectionAsDefault(true);
  return s;
}

// The tangent a -itt/-ott flag names; the global type when the flag is not given.
MFnAnimCurve::TangentType tangentFlag(const MArgDatabase& db, const char* flag) {
  if (!db.isFlagSet(flag)) return MFnAnimCurve::kTangentGlobal;
  MString name;
  db.getFlagArgument(flag, 0, name);
  static const std::pair<const char*, MFnAnimCurve::TangentType> kNames[] = {
      {"spline", MFnAnimCurve::kTangentSmooth}, {"linear", MFnAnimCurve::kTangentLinear},
      {"flat", MFnAnimCurve::kTangentFlat},     {"step", MFnAnimCurve::kTangentStep},
      {"clamped", MFnAnimCurve::kTangentClamped}};
  for (const auto& entry : kNames) {
    if (mhost::str(name) == entry.first) return entry.second;
  }
  throw CommandError("setKeyframe: The tangent type " + mhost::str(name) +
                     " is not available in this host (spline, linear, flat, step, clamped).");
}

// Keys plugs at the given times (or the current time) with the given value (in the UI's units:
// degrees for angles) or the plug's own value, with the tangents -itt and -ott name.
void setKeyframeCommand(const MArgDatabase& db, ScriptResult* out) {
  const MFnAnimCurve::TangentType inTangent = tangentFlag(db, "-itt");
  const MFnAnimCurve::TangentType outTangent = tangentFlag(db, "-ott");
  MStringArray objects;
  db.getObjects(objects);
  if (objects.length() == 0) activeSelection().getSelectionStrings(objects);
  std::vector<std::string> attributes;
  for (unsigned k = 0; k < db.numberOfFlagUses("-at"); ++k) {
    MArgList use;
    db.getFlagArgumentList("-at", k, use);
    attributes.push_back(mhost::str(use.asString(0)));
  }
  std::vector<PlugRef> plugs;
  for (unsigned k = 0; k < objects.length(); ++k) {
    std::string name = mhost::str(objects[k]);
    if (name.find('.') != std::string::npos) {
      plugs.push_back(requirePlug(name).ref);
      continue;
    }
    Node* node = requireNode(name);
    if (!attributes.empty()) {
      for (const std::string& a : attributes) plugs.push_back(requirePlug(node->name() + "." + a).ref);
      continue;
    }
    // Without -at every keyable single-number attribute of the node.
    for (int i = 0; i < node->attributeCount(); ++i) {
      Attribute* a = node->attributeAt(i);
      if (!a || !a->keyable || !a->children.empty() || a->array || a->arrayDepth) continue;
      PlugRef r;
      r.node = node;
      r.attr = a;
      plugs.push_back(r);
    }
  }
  if (plugs.empty()) throw CommandError("setKeyframe: No attributes to key.");
  std::vector<double> times;
  for (unsigned k = 0; k < db.numberOfFlagUses("-t"); ++k) {
    MArgList use;
    db.getFlagArgumentList("-t", k, use);
    times.push_back(use.asDouble(0));
  }
  if (times.empty()) times.push_back(uiTime(currentTime()));
  int keys = 0;
  for (const PlugRef& p : plugs) {
    MPlug plug = mhost::plugFor(p);
    double value = plug.asDouble();
    if (db.isFlagSet("-v")) {
      double v = 0;
      db.getFlagArgument("-v", 0, v);
      value = fromUiUnits(p.attr, v);
    }
    for (double t : times) {
      if (!setKeyframe(plug, fromUiTime(t), value, inTangent, outTangent))
        throw CommandError("setKeyframe: " + plugText(p) + " cannot be keyed.");
      ++keys;
    }
  }
  out->setInt(keys);
}

// ---- units ----
MSyntax currentUnitSyntax() {
  MSyntax s;
  s.addFlag("-l", "-linear", MSyntax::kString);
  s.addFlag("-a", "-angle", MSyntax::kString);
  s.addFlag("-t", "-time", MSyntax::kString);
  s.addFlag("-f", "-fullName");
  s.addFlag("-ua", "-updateAnimation", MSyntax::kBoolean);
  s.enableQuery(true);
  return s;
}

void currentUnitCommand(const MArgDatabase& db, ScriptResult* out) {
  if (db.isQuery()) {
    const char* name = db.isFlagSet("-a")   ? angleUnitName(MAngle::uiUnit())
                       : db.isFlagSet("-t") ? timeUnitName(MTime::uiUnit())
                                            : linearUnitName(MDistance::uiUnit());
    out->setString(name ? name : "");
    return;
  }
  auto unit = [&db](const char* flag, int (*fromName)(const std::string&)) {
    MString name;
    db.getFlagArgument(flag, 0, name);
    int u = fromName(mhost::str(name));
    if (!u) throw CommandError("currentUnit: Unknown unit: " + mhost::str(name));
    return u;
  };
  // Every name is checked before any unit changes.
  int linear = db.isFlagSet("-l") ? unit("-l", linearUnitFromName) : 0;
  int angle = db.isFlagSet("-a") ? unit("-a", angleUnitFromName) : 0;
  int time = db.isFlagSet("-t") ? unit("-t", timeUnitFromName) : 0;
  if (linear) MDistance::setUIUnit(static_cast<MDistance::Unit>(linear));
  if (angle) MAngle::setUIUnit(static_cast<MAngle::Unit>(angle));
  if (time) MTime::setUIUnit(static_cast<MTime::Unit>(time));
}

// ---- dialogs ----
MSyntax confirmDialogSyntax() {
  MSyntax s;
  s.addFlag("-t", "-title", MSyntax::kString);
  s.addFlag("-m", "-message", MSyntax::kString);
  s.addFlag("-b", "-button", MSyntax::kString);
  s.makeFlagMultiUse("-b");
  s.addFlag("-db", "-defaultButton", MSyntax::kString);
  s.addFlag("-cb", "-cancelButton", MSyntax::kString);
  s.addFlag("-ds", "-dismissString", MSyntax::kString);
  s.addFlag("-p", "-parent", MSyntax::kString);
  s.addFlag("-icn", "-icon", MSyntax::kString);
  s.addFlag("-ma", "-messageAlign", MSyntax::kString);
  return s;
}

// No one answers dialogs in this host: a scripted answer, else the default button.
void confirmDialogCommand(const MArgDatabase& db, ScriptResult* out) {
  DialogRecord shown;
  shown.title = mhost::str(db.flagArgumentString("-t", 0));
  shown.message = mhost::str(db.flagArgumentString("-m", 0));
  for (unsigned k = 0; k < db.numberOfFlagUses("-b"); ++k) {
    MArgList use;
    db.getFlagArgumentList("-b", k, use);
    shown.buttons.push_back(mhost::str(use.asString(0)));
  }
  out->setString(answerDialog(shown, mhost::str(db.flagArgumentString("-db", 0))));
}

// ---- plug-ins ----
MSyntax loadPluginSyntax() {
  MSyntax s;
  s.addFlag("-qt", "-quiet");
  s.setObjectType(MSyntax::kStringObjects, 1);
  return s;
}

bool fileExists(const std::string& path) {
  return std::ifstream(path).good();
}

// A plug-in named without a folder is looked for along THRONG_PLUG_IN_PATH (":"-separated);
// ".so" is added to a name without an extension.
std::string pluginPath(const std::string& given) {
  std::string name = given;
  size_t slash = name.find_last_of('/');
  if (name.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos) name += ".so";
  if (fileExists(name) || slash != std::string::npos) return name;
  const char* env = std::getenv("THRONG_PLUG_IN_PATH");
  std::string folders = env ? env : "";
  size_t pos = 0;
  while (pos <= folders.size()) {
    size_t colon = folders.find(':', pos);
    std::string folder = folders.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
    if (!folder.empty() && fileExists(folder + "/" + name)) return folder + "/" + name;
    if (colon == std::string::npos) break;
    pos = colon + 1;
  }
  return name;
}

void loadPluginCommand(const MArgDatabase& db, ScriptResult* out) {
  MStringArray objects;
  db.getObjects(objects);
  out->kind = ScriptResult::StringArray;
  for (unsigned k = 0; k < objects.length(); ++k) {
    std::string path = pluginPath(mhost::str(objects[k]));
    if (PluginRecord* loaded = findPlugin(path)) {
      out->strings.push_back(loaded->name);
      continue;
    }
    PluginRecord* p = nullptr;
    if (!loadPlugin(path, &p))
      throw CommandError("loadPlugin: Cannot load the plug-in " + mhost::str(objects[k]) + ".");
    out->strings.push_back(p->name);
  }
}

MSyntax unloadPluginSyntax() {
  MSyntax s;
  s.addFlag("-f", "-force");
  s.setObjectType(MSyntax::kStringObjects, 1);
  return s;
}

void unloadPluginCommand(const MArgDatabase& db, ScriptResult* out) {
  MStringArray objects;
  db.getObjects(objects);
  out->kind = ScriptResult::StringArray;
  for (unsigned k = 0; k < objects.length(); ++k) {
    std::string name = mhost::str(objects[k]);
    if (!findPlugin(name)) throw CommandError("unloadPlugin: The plug-in " + name + " is not loaded.");
    if (!unloadPlugin(name, db.isFlagSet("-f")))
      throw CommandError("unloadPlugin: Cannot unload " + name + ".");
    out->strings.push_back(name);
  }
}

MSyntax requiresSyntax() {
  MSyntax s;
  s.addFlag("-nodeType", "-nodeType", MSyntax::kString);
  s.makeFlagMultiUse("-nodeType");
  s.addFlag("-dataType", "-dataType", MSyntax::kString);
  s.makeFlagMultiUse("-dataType");
  s.setObjectType(MSyntax::kStringObjects);
  return s;
}

// Scene files name what they were made with; this host reads them whatever it has loaded.
void requiresCommand(const MArgDatabase&, ScriptResult*) {}

// ---- file ----
MSyntax fileSyntax() {
  MSyntax s;
  s.addFlag("-new", "-newFile");
  s.addFlag("-f", "-force");
  s.addFlag("-rn", "-rename", MSyntax::kString);
  s.addFlag("-s", "-save");
  s.addFlag("-o", "-open");
  s.addFlag("-typ", "-type", MSyntax::kString);
  s.addFlag("-sn", "-sceneName");
  s.addFlag("-pmt", "-prompt", MSyntax::kBoolean);
  s.setObjectType(MSyntax::kStringObjects, 0, 1);
  s.enableQuery(true);
  return s;
}

void fileCommand(const MArgDatabase& db, ScriptResult* out) {
  MStringArray objects;
  db.getObjects(objects);
  std::string path = objects.length() ? mhost::str(objects[0]) : std::string();
  if (db.isQuery()) {
    if (!db.isFlagSet("-sn")) throw CommandError("file: Name what to query (-sn).");
    out->setString(sceneFileName());
    return;
  }
  if (db.isFlagSet("-typ")) {
    std::string type = mhost::str(db.flagArgumentString("-typ", 0));
    if (type != "mayaAscii")
      throw CommandError("file: This host reads and writes only \"mayaAscii\" files, not " + type);
  }
  if (db.isFlagSet("-new")) {
    newSceneFile();
    return;
  }
  if (db.isFlagSet("-o")) {
    if (path.empty()) throw CommandError("file: -open needs a file.");
    if (!openSceneFile(path)) throw CommandError("file: Cannot open " + path + ".");
    out->setString(path);
    return;
  }
  if (db.isFlagSet("-rn")) {
    renameSceneFile(mhost::str(db.flagArgumentString("-rn", 0)));
    out->setString(sceneFileName());
    if (!db.isFlagSet("-s")) return;
  }
  if (db.isFlagSet("-s")) {
    bool cancelled = false;
    MStatus s = saveSceneFile(path, &cancelled);
    if (cancelled) throw CommandError("file: The save was cancelled.");
    if (!s) {
      throw CommandError(sceneFileName().empty() && path.empty()
                             ? "file: Name the scene (-rename) before saving it."
                             : "file: Cannot save " + (path.empty() ? sceneFileName() : path) + ".");
    }
    out->setString(sceneFileName());
    return;
  }
  throw CommandError("file: Give -new, -open, -save, -rename or -q -sn.");
}

// ---- system files ----
MSyntax sysFileSyntax() {
  MSyntax s;
  s.addFlag("-md", "-makeDir");
  s.setObjectType(MSyntax::kStringObjects, 1, 1);
  return s;
}

// sysFile -makeDir: makes the folder and every missing one above it; answers whether the folder
// is there afterwards (an existing folder is success), as the host does, without an error.
void sysFileCommand(const MArgDatabase& db, ScriptResult* out) {
  MStringArray objects;
  db.getObjects(objects);
  if (!db.isFlagSet("-md")) throw CommandError("sysFile: Give -makeDir.");
  std::error_code error;
  const std::filesystem::path folder(mhost::str(objects[0]));
  std::filesystem::create_directories(folder, error);
  out->setInt(!error && std::filesystem::is_directory(folder, error) ? 1 : 0);
}

const bool registeredHostCommands = [] {
  addHostCommand("currentTime", currentTimeSyntax, currentTimeCommand);
  addHostCommand("commandEcho", commandEchoSyntax, commandEchoCommand);
  addHostCommand("hostProgressCancel", hostProgressCancelSyntax, hostProgressCancelCommand);
  addHostCommand("playbackOptions", playbackOptionsSyntax, playbackOptionsCommand);
  addHostCommand("play", playSyntax, playCommand);
  addHostCommand("setKeyframe", setKeyframeSyntax, setKeyframeCommand);
  addHostCommand("currentUnit", currentUnitSyntax, currentUnitCommand);
  addHostCommand("confirmDialog", confirmDialogSyntax, confirmDialogCommand);
  addHostCommand("loadPlugin", loadPluginSyntax, loadPluginCommand);
  addHostCommand("unloadPlugin", unloadPluginSyntax, unloadPluginCommand);
  addHostCommand("requires", requiresSyntax, requiresCommand);
  addHostCommand("file", fileSyntax, fileCommand);
  addHostCommand("sysFile", sysFileSyntax, sysFileCommand);
  return true;
}();

}  // namespace
}  // namespace mhost
