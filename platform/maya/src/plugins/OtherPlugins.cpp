// Other plug-ins' exporters and node types (see OtherPlugins.h): Mayatomr, vrayCreateProxy and
// AbcExport, each logged as written and writing a text dump of the meshes it exports, and the node
// types mentalrayGlobals, VRayMeshMaterial and aiOptions.

#include <mayahost/OtherPlugins.h>

#include <maya/MArgDatabase.h>
#include <maya/MFnMessageAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MItSelectionList.h>
#include <maya/MPxNode.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>
#include <maya/MTime.h>
#include <mayahost/Commands.h>
#include <mayahost/Dag.h>
#include <mayahost/Geometry.h>
#include <mayahost/Mel.h>
#include <mayahost/NodeClass.h>
#include <mayahost/Scene.h>
#include <mayahost/SceneFile.h>
#include <mayahost/Selection.h>
#include <mayahost/Strings.h>
#include <mayahost/TimeControl.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace mhost {
namespace {

std::vector<std::string>& calls() {
  static std::vector<std::string> texts;
  return texts;
}

// ---- node types ----

class PlainNode : public MPxNode {};

void addOtherPluginsAttribute(NodeClass& cls, const MObject& attribute) {
  cls.addAttribute(std::static_pointer_cast<Attribute>(mhost::sharedObjectOf(attribute)));
}

const bool typesRegistered = [] {
  registerBuiltinModule(30, [] {
    defineBuiltinType(
        "mentalrayGlobals", MFn::kDependencyNode, "node", [] { return static_cast<MPxNode*>(new PlainNode); },
        [](NodeClass& cls) {
          MFnNumericAttribute n;
          addOtherPluginsAttribute(cls, n.create("exportExactHierarchy", "eeh", MFnNumericData::kBoolean, 1.0));
        });
    defineBuiltinType(
        "VRayMeshMaterial", MFn::kDependencyNode, "node", [] { return static_cast<MPxNode*>(new PlainNode); },
        [](NodeClass& cls) {
          MFnNumericAttribute n;
          MObject shaders = n.createColor("shaders", "shs");
          n.setArray(true);
          addOtherPluginsAttribute(cls, shaders);
          MObject outColor = n.createColor("outColor", "oc");
          n.setWritable(false);
          n.setStorable(false);
          addOtherPluginsAttribute(cls, outColor);
          cls.addAffects(attributeOf(shaders), attributeOf(outColor));
        });
    defineBuiltinType(
        "aiOptions", MFn::kDependencyNode, "node", [] { return static_cast<MPxNode*>(new PlainNode); },
        [](NodeClass& cls) {
          MFnNumericAttribute n;
          addOtherPluginsAttribute(cls, n.create("motion_blur_enable", "mb_en", MFnNumericData::kBoolean, 0.0));
          addOtherPluginsAttribute(cls, n.create("shutter_size", "shsz", MFnNumericData::kFloat, 0.5));
        });
  });
  return true;
}();

// ---- what the exporters write ----

// The mesh shapes a node stands for: a shape itself, else every visible mesh below it.
void collectMeshes(Node* node, std::vector<Node*>* out) {
  if (!node || !node->isAlive()) return;
  if (node->hasFn(MFn::kMesh)) {
    Attribute* io = node->findAttribute("intermediateObject");
    const Value* v = io ? Scene::current().valueOf(PlugRef{node, io, {}}) : nullptr;
    if ((!v || numberValue(*v, io) == 0.0) && std::find(out->begin(), out->end(), node) == out->end())
      out->push_back(node);
    return;
  }
  for (Node* child : node->children()) collectMeshes(child, out);
}

std::vector<Node*> selectedMeshes() {
  std::vector<Node*> meshes;
  MSelectionList list = activeSelection();
  for (unsigned int i = 0; i < list.length(); ++i) {
    MObject object;
    list.getDependNode(i, object);
    collectMeshes(nodeOf(object), &meshes);
  }
  return meshes;
}

std::vector<Node*> allMeshes() {
  std::vector<Node*> meshes;
  for (const NodePtr& n : Scene::current().nodes())
    if (n->hasFn(MFn::kMesh)) collectMeshes(n.get(), &meshes);
  return meshes;
}

// One frame of a dump: every mesh's world points as they are now.
void dumpFrame(std::ostream& out, const std::vector<Node*>& meshes) {
  out << "frame " << formatDouble(currentTime().value()) << "\n";
  for (Node* shape : meshes) {
    if (!shape->isAlive()) continue;
    std::shared_ptr<MeshData> data = meshOutput(shape);
    const MMatrix world = worldMatrixOf(shape);
    const std::vector<MPoint> points = data ? data->geometry().points() : std::vector<MPoint>();
    out << "mesh " << fullPathName(shape) << " " << points.size() << "\n";
    for (const MPoint& p : points) {
      const MPoint w = p * world;
      out << formatDouble(w.x) << " " << formatDouble(w.y) << " " << formatDouble(w.z) << "\n";
    }
  }
}

bool fileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

void writeDump(const std::string& command, const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file << command << " export\n" << text;
  if (!file || !file.flush())
    throw CommandError(command + ": the file \"" + path + "\" could not be written.");
}

// Dumps every frame from `first` to `last` (one time change each, callbacks and all), then puts
// the time back as it was.
std::string dumpRange(double first, double last, double step,
                      const std::function<std::vector<Node*>()>& meshes) {
  if (!(step > 0) || !std::isfinite(first) || !std::isfinite(last) || last < first)
    throw CommandError("the frame range " + formatDouble(first) + " to " + formatDouble(last) +
                       " is not valid");
  const MTime before = currentTime();
  std::ostringstream text;
  const long frames = static_cast<long>(std::floor((last - first) / step + 1e-9)) + 1;
  try {
    for (long k = 0; k < frames; ++k) {
      changeTime(MTime(first + step * k, before.unit()));
      dumpFrame(text, meshes());
    }
  } catch (...) {
    changeTime(before);
    throw;
  }
  changeTime(before);
  return text.str();
}

std::string pluginFlagText(const MArgDatabase& db, const char* flag) {
  MString text;
  db.getFlagArgument(flag, 0, text);
  return mhost::str(text);
}

double flagNumber(const MArgDatabase& db, const char* flag) {
  double v = 0;
  db.getFlagArgument(flag, 0, v);
  return v;
}

void keepCall(const char* command) {
  std::string text = runningCommandText();
  calls().push_back(text.empty() ? std::string(command) : text);
}

// ---- Mayatomr ----

MSyntax mayatomrSyntax() {
  MSyntax s;
  const char* const plain[][2] = {{"-mi", "-mentalRay"},
                                  {"-e", "-export"},
                                  {"-a", "-active"},
                                  {"-fe", "-fragmentExport"},
                                  {"-fem", "-fragmentMaterials"},
                                  {"-fis", "-fragmentIncomingShdrs"},
                                  {"-b", "-binary"},
                                  {"-fma", "-fragmentChildDag"},
                                  {"-fcd", "-fragmentChildShapes"}};
  for (const auto& f : plain) s.addFlag(f[0], f[1]);
  s.addFlag("-ef", "-exportFilter", MSyntax::kDouble);
  s.addFlag("-xp", "-exportPathNames", MSyntax::kString);
  s.addFlag("-f", "-file", MSyntax::kString);
  return s;
}

void mayatomrCommand(const MArgDatabase& db, ScriptResult*) {
  keepCall("Mayatomr");
  if (!db.isFlagSet("-f")) throw CommandError("Mayatomr: -file is needed.");
  const std::string path = pluginFlagText(db, "-f");
  std::ostringstream text;
  dumpFrame(text, db.isFlagSet("-a") ? selectedMeshes() : allMeshes());
  writeDump("Mayatomr", path, text.str());
}

// ---- vrayCreateProxy ----

MSyntax vrayCreateProxySyntax() {
  MSyntax s;
  s.addFlag("-et", "-exportType", MSyntax::kDouble);
  s.addFlag("-pf", "-previewFaces", MSyntax::kDouble);
  s.addFlag("-dir", "-dir", MSyntax::kString);
  s.addFlag("-fn", "-fname", MSyntax::kString);
  s.addFlag("-ow", "-overwrite");
  s.addFlag("-ao", "-animOn");
  s.addFlag("-sf", "-startFrame", MSyntax::kDouble);
  s.addFlag("-ef", "-endFrame", MSyntax::kDouble);
  s.addFlag("-n", "-node", MSyntax::kString);
  s.addFlag("-ex", "-existing");
  s.addFlag("-cpn", "-createProxyNode");
  return s;
}

void makeProxyNode(const MArgDatabase& db, ScriptResult* out) {
  if (!db.isFlagSet("-n") || !db.isFlagSet("-dir"))
    throw CommandError("vrayCreateProxy: -createProxyNode needs -node and -dir.");
  const std::string file = pluginFlagText(db, "-dir");
  if (db.isFlagSet("-ex") && !fileExists(file))
    throw CommandError("vrayCreateProxy: the proxy file \"" + file + "\" does not exist.");
  NodePtr proxy = createDagNode(Registry::instance().findClass("transform"), pluginFlagText(db, "-n"), nullptr);
  if (!proxy) throw CommandError("vrayCreateProxy: the proxy node could not be made.");
  NodePtr material = Scene::current().createNode(Registry::instance().findClass("VRayMeshMaterial"),
                                                 proxy->name() + "_vraymeshmtl");
  if (!material) {
    Scene::current().deleteNode(proxy.get());
    throw CommandError("vrayCreateProxy: the proxy material could not be made.");
  }
  out->setString(proxy->name());
}

void vrayCreateProxyCommand(const MArgDatabase& db, ScriptResult* out) {
  keepCall("vrayCreateProxy");
  if (db.isFlagSet("-cpn")) {
    makeProxyNode(db, out);
    return;
  }
  if (!db.isFlagSet("-dir") || !db.isFlagSet("-fn"))
    throw CommandError("vrayCreateProxy: -dir and -fname are needed.");
  const std::string path = pluginFlagText(db, "-dir") + "/" + pluginFlagText(db, "-fn");
  if (fileExists(path) && !db.isFlagSet("-ow"))
    throw CommandError("vrayCreateProxy: the file \"" + path + "\" exists; -overwrite replaces it.");
  const std::vector<Node*> meshes = selectedMeshes();
  if (meshes.empty()) throw CommandError("vrayCreateProxy: no mesh is selected.");
  std::string text;
  if (db.isFlagSet("-ao")) {
    if (!db.isFlagSet("-sf") || !db.isFlagSet("-ef"))
      throw CommandError("vrayCreateProxy: -animOn needs -startFrame and -endFrame.");
    try {
      text = dumpRange(flagNumber(db, "-sf"), flagNumber(db, "-ef"), 1.0, [&] { return meshes; });
    } catch (const CommandError& e) {
      throw CommandError(std::string("vrayCreateProxy: ") + e.what() + ".");
    }
  } else {
    std::ostringstream frame;
    dumpFrame(frame, meshes);
    text = frame.str();
  }
  writeDump("vrayCreateProxy", path, text);
}

// ---- AbcExport ----

MSyntax abcExportSyntax() {
  MSyntax s;
  s.addFlag("-j", "-jobArg", MSyntax::kString);
  return s;
}

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

void abcExportCommand(const MArgDatabase& db, ScriptResult*) {
  keepCall("AbcExport");
  if (!db.isFlagSet("-j")) throw CommandError("AbcExport: -jobArg is needed.");
  const std::vector<std::string> job = words(pluginFlagText(db, "-j"));
  double first = currentTime().value(), last = first, step = 1.0;
  std::vector<Node*> roots;
  std::string file;
  auto number = [&](size_t at) {
    double v = 0;
    if (at >= job.size() || !parseMelNumber(job[at], &v))
      throw CommandError("AbcExport: a number is missing in the job \"" + pluginFlagText(db, "-j") + "\".");
    return v;
  };
  for (size_t k = 0; k < job.size(); ++k) {
    const std::string& w = job[k];
    if (w == "-frameRange" || w == "-fr") {
      first = number(k + 1);
      last = number(k + 2);
      k += 2;
    } else if (w == "-step") {
      step = number(++k);
    } else if (w == "-root" || w == "-rt") {
      if (++k >= job.size()) throw CommandError("AbcExport: -root needs a path.");
      MSelectionList list;
      MObject object;
      if (!list.add(mhost::toMString(job[k])) || !list.getDependNode(0, object) || !nodeOf(object))
        throw CommandError("AbcExport: the root " + job[k] + " does not exist.");
      roots.push_back(nodeOf(object));
    } else if (w == "-file" || w == "-f") {
      if (++k >= job.size()) throw CommandError("AbcExport: -file needs a name.");
      file = job[k];
    } else if (w == "-uvWrite" || w == "-uv" || w == "-worldSpace" || w == "-ws" || w == "-writeVisibility") {
      // Accepted: the dump has world points and no UVs anyway.
    } else {
      throw CommandError("AbcExport: the job flag " + w + " is not known.");
    }
  }
  if (file.empty()) throw CommandError("AbcExport: the job names no -file.");
  std::string text;
  try {
    text = dumpRange(first, last, step, [&] {
      std::vector<Node*> meshes;
      for (Node* root : roots) collectMeshes(root, &meshes);
      return meshes;
    });
  } catch (const CommandError& e) {
    throw CommandError(std::string("AbcExport: ") + e.what() + ".");
  }
  writeDump("AbcExport", file, text);
}

const bool commandsRegistered = [] {
  addHostCommand("Mayatomr", mayatomrSyntax, mayatomrCommand);
  addHostCommand("vrayCreateProxy", vrayCreateProxySyntax, vrayCreateProxyCommand);
  addHostCommand("AbcExport", abcExportSyntax, abcExportCommand);
  return true;
}();

}  // namespace

std::vector<std::string> exporterCalls() {
  return calls();
}

void clearExporterCalls() {
  calls().clear();
}

}  // namespace mhost
