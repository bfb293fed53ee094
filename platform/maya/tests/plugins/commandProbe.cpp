// A test plug-in (not part of the product): commands that show, as their results, what the host
// handed them, so tests can pin argument parsing and results from the outside.
//  probeArgs   a syntax with a flag of every argument type, a multi-use flag, a command argument,
//              selection-list objects and query mode; answers one "flag=value" text per flag set.
//  probeResult sets a result of the kind named by its command argument.
//  probeBare   registered without a syntax: answers its argument count.
//  probeFail   shows its own error and fails.
//  probeRuns   answers how many times probeArgs' doIt has run.

#include <maya/MAngle.h>
#include <maya/MArgDatabase.h>
#include <maya/MDistance.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>
#include <maya/MTime.h>

#include <string>

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int argsRuns = 0;

MString number(double v) {
  MString s;
  s += v;
  return s;
}

class ProbeArgs : public MPxCommand {
 public:
  static void* creator() { return new ProbeArgs; }
  static MSyntax syntax() {
    MSyntax s;
    s.addFlag("-b", "-boolFlag", MSyntax::kBoolean);
    s.addFlag("-i", "-intFlag", MSyntax::kLong);
    s.addFlag("-u", "-unsignedFlag", MSyntax::kUnsigned);
    s.addFlag("-d", "-doubleFlag", MSyntax::kDouble);
    s.addFlag("-s", "-stringFlag", MSyntax::kString);
    s.addFlag("-ds", "-distanceFlag", MSyntax::kDistance);
    s.addFlag("-an", "-angleFlag", MSyntax::kAngle);
    s.addFlag("-t", "-timeFlag", MSyntax::kTime);
    s.addFlag("-sel", "-selectionFlag", MSyntax::kSelectionItem);
    s.addFlag("-v", "-vectorFlag", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
    s.addFlag("-m", "-multiFlag", MSyntax::kString);
    s.makeFlagMultiUse("-m");
    s.addFlag("-nf", "-noArgFlag");
    s.addArg(MSyntax::kString);
    s.setObjectType(MSyntax::kSelectionList, 0);
    s.useSelectionAsDefault(true);
    s.enableQuery(true);
    return s;
  }

  MStatus doIt(const MArgList& args) override {
    ++argsRuns;
    MStatus s;
    MArgDatabase db(syntax(), args, &s);
    if (!s) return s;
    MStringArray out;
    MString mode;
    db.getCommandArgument(0, mode);
    out.append("arg=" + mode);
    if (db.isQuery()) out.append("query");
    // The short name first, then the long: both see the same flag.
    if (db.isFlagSet("-b") && db.isFlagSet("-boolFlag")) {
      bool v = false;
      db.getFlagArgument("-boolFlag", 0, v);
      out.append(MString("b=") + (v ? "true" : "false"));
    }
    if (db.isFlagSet("-i")) out.append("i=" + number(db.flagArgumentInt("-i", 0)));
    if (db.isFlagSet("-u")) {
      unsigned int v = 0;
      db.getFlagArgument("-u", 0, v);
      out.append("u=" + number(v));
    }
    if (db.isFlagSet("-d")) out.append("d=" + number(db.flagArgumentDouble("-d", 0)));
    if (db.isFlagSet("-s")) out.append("s=" + db.flagArgumentString("-s", 0));
    if (db.isFlagSet("-ds")) {
      MDistance v;
      db.getFlagArgument("-ds", 0, v);
      out.append("ds=" + number(v.as(MDistance::kCentimeters)));
    }
    if (db.isFlagSet("-an")) {
      MAngle v;
      db.getFlagArgument("-an", 0, v);
      out.append("an=" + number(v.as(MAngle::kRadians)));
    }
    if (db.isFlagSet("-t")) {
      MTime v;
      db.getFlagArgument("-t", 0, v);
      out.append("t=" + number(v.as(MTime::kFilm)));
    }
    if (db.isFlagSet("-sel")) {
      MSelectionList list;
      if (!db.getFlagArgument("-sel", 0, list)) {
        displayError("probeArgs: no such node");
        return MS::kFailure;
      }
      MStringArray names;
      list.getSelectionStrings(names);
      out.append("sel=" + names[0]);
    }
    if (db.isFlagSet("-v")) {
      out.append("v=" + number(db.flagArgumentDouble("-v", 0)) + "," +
                 number(db.flagArgumentDouble("-v", 1)) + "," + number(db.flagArgumentDouble("-v", 2)));
    }
    for (unsigned k = 0; k < db.numberOfFlagUses("-m"); ++k) {
      MArgList use;
      db.getFlagArgumentList("-multiFlag", k, use);
      out.append("m=" + use.asString(0));
    }
    if (db.isFlagSet("-nf")) out.append("nf");
    MSelectionList objects;
    db.getObjects(objects);
    MStringArray names;
    objects.getSelectionStrings(names);
    for (unsigned k = 0; k < names.length(); ++k) out.append("object=" + names[k]);
    setResult(out);
    return MS::kSuccess;
  }
};

class ProbeResult : public MPxCommand {
 public:
  static void* creator() { return new ProbeResult; }
  static MSyntax syntax() {
    MSyntax s;
    s.addArg(MSyntax::kString);
    return s;
  }
  MStatus doIt(const MArgList& args) override {
    std::string kind = args.asString(0).str();
    if (kind == "int") {
      setResult(42);
    } else if (kind == "bool") {
      setResult(true);
    } else if (kind == "double") {
      setResult(2.5);
    } else if (kind == "string") {
      setResult(MString("text"));
    } else if (kind == "intArray") {
      MIntArray a;
      a.append(1);
      a.append(2);
      setResult(a);
    } else if (kind == "doubleArray") {
      MDoubleArray a;
      a.append(0.5);
      a.append(1.5);
      setResult(a);
    } else if (kind == "stringArray") {
      MStringArray a;
      a.append("x");
      a.append("y");
      setResult(a);
    } else if (kind == "append") {
      setResult(7);
      appendToResult(8);
    } else if (kind == "cleared") {
      setResult(MString("gone"));
      clearResult();
    } else {
      displayError("probeResult: unknown kind " + args.asString(0));
      return MS::kFailure;
    }
    return MS::kSuccess;
  }
};

class ProbeBare : public MPxCommand {
 public:
  static void* creator() { return new ProbeBare; }
  MStatus doIt(const MArgList& args) override {
    setResult(static_cast<int>(args.length()));
    return MS::kSuccess;
  }
};

class ProbeFail : public MPxCommand {
 public:
  static void* creator() { return new ProbeFail; }
  MStatus doIt(const MArgList&) override {
    displayError("probeFail: it went wrong");
    return MS::kFailure;
  }
};

class ProbeRuns : public MPxCommand {
 public:
  static void* creator() { return new ProbeRuns; }
  MStatus doIt(const MArgList&) override {
    setResult(argsRuns);
    return MS::kSuccess;
  }
};

}  // namespace

PROBE_EXPORT MStatus initializePlugin(MObject obj) {
  MFnPlugin plugin(obj, "Throng tests", "1.0", "Any");
  MStatus s = plugin.registerCommand("probeArgs", ProbeArgs::creator, ProbeArgs::syntax);
  if (s) s = plugin.registerCommand("probeResult", ProbeResult::creator, ProbeResult::syntax);
  if (s) s = plugin.registerCommand("probeBare", ProbeBare::creator);
  if (s) s = plugin.registerCommand("probeFail", ProbeFail::creator);
  if (s) s = plugin.registerCommand("probeRuns", ProbeRuns::creator);
  return s;
}

PROBE_EXPORT MStatus uninitializePlugin(MObject obj) {
  MFnPlugin plugin(obj);
  for (const char* name : {"probeArgs", "probeResult", "probeBare", "probeFail", "probeRuns"}) {
    plugin.deregisterCommand(name);
  }
  return MS::kSuccess;
}
