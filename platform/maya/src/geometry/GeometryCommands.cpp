// The host's geometry commands: polyCube, polyPlane, polySphere, polyUnite, nurbsPlane, curve and
// skinCluster.

#include <maya/MArgDatabase.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>
#include <mayahost/Commands.h>
#include <mayahost/Dag.h>
#include <mayahost/Geometry.h>
#include <mayahost/Scene.h>
#include <mayahost/Selection.h>
#include <mayahost/Shading.h>
#include <mayahost/Strings.h>
#include <mayahost/SurfaceGeometry.h>

#include <cmath>
#include <limits>

namespace mhost {
namespace {

// Implements the geometry commands as pairs of functions: one declares the flags, the other reads
// them from the parsed arguments, calls a maker and fills in the result. Flag values pass through
// small readers that supply the default and throw CommandError on a value out of range. The
// primitives and polyUnite end in answerNew, which also selects the new object, while curve and
// skinCluster only return a name. The pairs are registered by a static initializer at the end.
double number(const MArgDatabase& db, const char* flag, double fallback) {
  double v = fallback;
  if (db.isFlagSet(flag)) db.getFlagArgument(flag, 0, v);
  return v;
}

int count(const MArgDatabase& db, const char* flag, int fallback, const char* command) {
  double v = number(db, flag, fallback);
  if (v < 1 || v != std::floor(v) || v > 10000)
    throw CommandError(std::string(command) + ": " + flag + " takes a whole number from 1 to 10000.");
  return static_cast<int>(v);
}

// Written as !(v > 0) because NaN fails every comparison: v <= 0 would let it through. Infinity is
// above 0 and needs the second test.
double size(const MArgDatabase& db, const char* flag, double fallback, const char* command) {
  double v = number(db, flag, fallback);
  if (!(v > 0) || !std::isfinite(v))
    throw CommandError(std::string(command) + ": " + flag + " must be above 0.");
  return v;
}

// An empty string stands for no name given. The choice of a default is left to later code, such as
// "curve1" in makeCurve.
std::string nameFlag(const MArgDatabase& db) {
  MString name;
  if (db.isFlagSet("-n")) db.getFlagArgument("-n", 0, name);
  return mhost::str(name);
}

// A new primitive is the selection and the command's answer, as the host's polygon commands do.
void answerNew(const NodePtr& top, const char* command, ScriptResult* out) {
  // A maker reports failure with a null node. Throwing here, before the selection is replaced,
  // keeps the user's old selection.
  if (!top) throw CommandError(std::string(command) + ": the object could not be made.");
  MSelectionList list;
  list.add(mhost::objectHandle(top));
  setActiveSelection(list);
  out->kind = ScriptResult::StringArray;
  out->strings = {top->name()};
}

// Shared by the cube, plane, sphere and nurbsPlane syntaxes, so these short and long names are
// taken in all four.
void primitiveFlags(MSyntax& s) {
  s.addFlag("-n", "-name", MSyntax::kString);
  s.addFlag("-ch", "-constructionHistory", MSyntax::kBoolean);
  s.addFlag("-ax", "-axis", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
}

MSyntax polyCubeSyntax() {
  MSyntax s;
  primitiveFlags(s);
  s.addFlag("-w", "-width", MSyntax::kDouble);
  s.addFlag("-h", "-height", MSyntax::kDouble);
  s.addFlag("-d", "-depth", MSyntax::kDouble);
  s.addFlag("-sx", "-subdivisionsX", MSyntax::kDouble);
  s.addFlag("-sy", "-subdivisionsY", MSyntax::kDouble);
  s.addFlag("-sz", "-subdivisionsZ", MSyntax::kDouble);
  return s;
}

// Every flag is read and checked before the maker is called, so a bad value throws with nothing
// made.
void polyCubeCommand(const MArgDatabase& db, ScriptResult* out) {
  PolyCubeOptions o;
  o.width = size(db, "-w", 1.0, "polyCube");
  o.height = size(db, "-h", 1.0, "polyCube");
  o.depth = size(db, "-d", 1.0, "polyCube");
  o.subdivisionsX = count(db, "-sx", 1, "polyCube");
  o.subdivisionsY = count(db, "-sy", 1, "polyCube");
  o.subdivisionsZ = count(db, "-sz", 1, "polyCube");
  answerNew(makePolyCube(nameFlag(db), o), "polyCube", out);
}

MSyntax polyPlaneSyntax() {
  MSyntax s;
  primitiveFlags(s);
  s.addFlag("-w", "-width", MSyntax::kDouble);
  s.addFlag("-h", "-height", MSyntax::kDouble);
  s.addFlag("-sx", "-subdivisionsX", MSyntax::kDouble);
  s.addFlag("-sy", "-subdivisionsY", MSyntax::kDouble);
  return s;
}

void polyPlaneCommand(const MArgDatabase& db, ScriptResult* out) {
  PolyPlaneOptions o;
  o.width = size(db, "-w", 1.0, "polyPlane");
  o.height = size(db, "-h", 1.0, "polyPlane");
  o.subdivisionsX = count(db, "-sx", 10, "polyPlane");
  o.subdivisionsY = count(db, "-sy", 10, "polyPlane");
  answerNew(makePolyPlane(nameFlag(db), o), "polyPlane", out);
}

MSyntax polySphereSyntax() {
  MSyntax s;
  primitiveFlags(s);
  s.addFlag("-r", "-radius", MSyntax::kDouble);
  s.addFlag("-sx", "-subdivisionsX", MSyntax::kDouble);
  s.addFlag("-sy", "-subdivisionsY", MSyntax::kDouble);
  return s;
}

void polySphereCommand(const MArgDatabase& db, ScriptResult* out) {
  PolySphereOptions o;
  o.radius = size(db, "-r", 1.0, "polySphere");
  o.subdivisionsAxis = count(db, "-sx", 20, "polySphere");
  o.subdivisionsHeight = count(db, "-sy", 20, "polySphere");
  // count already refuses values below 1, but a sphere needs more: -sx 2 passes count and is
  // stopped here, as two divisions around the axis enclose no volume.
  if (o.subdivisionsAxis < 3 || o.subdivisionsHeight < 2)
    throw CommandError("polySphere: a sphere needs -sx 3 or more and -sy 2 or more.");
  answerNew(makePolySphere(nameFlag(db), o), "polySphere", out);
}

MSyntax curveSyntax() {
  MSyntax s;
  s.addFlag("-d", "-degree", MSyntax::kDouble);
  s.addFlag("-p", "-point", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
  // A curve takes one -p for each CV, so the flag has to be repeatable. The command then fetches
  // the uses one by one with getFlagArgumentList.
  s.makeFlagMultiUse("-p");
  s.addFlag("-pw", "-pointWeight", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
  s.makeFlagMultiUse("-pw");
  s.addFlag("-k", "-knot", MSyntax::kDouble);
  s.makeFlagMultiUse("-k");
  s.addFlag("-per", "-periodic", MSyntax::kBoolean);
  s.addFlag("-n", "-name", MSyntax::kString);
  return s;
}

// curve -d 3 -p 0 0 0 -p 1 0 0 ... [-k ...]: without knots, the uniform open knots of the host
// (degree copies of 0, 1 .. spans - 1, degree copies of the span count).
void curveCommand(const MArgDatabase& db, ScriptResult* out) {
  // The cast drops a fraction, so -d 2.5 gives degree 2. A degree below 1 is not refused here: it
  // gets no default knots, and CurveGeometry::set turns it down with its own message.
  int degree = static_cast<int>(number(db, "-d", 3));
  std::vector<MPoint> cvs;
  // Uses are stored by flag, so all -p points come before all -pw points whatever order they were
  // typed in: -pw A -p B gives the CVs B, A.
  for (const char* flag : {"-p", "-pw"}) {
    // For "-p" index 2 is the terminating zero, which is still inside the string.
    bool weighted = flag[2] == 'w';
    for (unsigned k = 0; k < db.numberOfFlagUses(flag); ++k) {
      MArgList args;
      db.getFlagArgumentList(flag, k, args);
      cvs.emplace_back(args.asDouble(0), args.asDouble(1), args.asDouble(2),
                       weighted ? args.asDouble(3) : 1.0);
    }
  }
  std::vector<double> knots;
  for (unsigned k = 0; k < db.numberOfFlagUses("-k"); ++k) {
    MArgList args;
    db.getFlagArgumentList("-k", k, args);
    knots.push_back(args.asDouble(0));
  }
  // With 7 CVs of degree 3 there are 4 spans and the knots become 0 0 0 1 2 3 4 4 4: nine of them,
  // the numCVs + degree - 1 that CurveGeometry::set demands. With too few CVs the list stays empty
  // and set reports the reason.
  int spans = static_cast<int>(cvs.size()) - degree;
  if (knots.empty() && degree >= 1 && spans >= 1) {
    for (int i = 0; i < degree; ++i) knots.push_back(0);
    for (int i = 1; i < spans; ++i) knots.push_back(i);
    for (int i = 0; i < degree; ++i) knots.push_back(spans);
  }
  bool periodic = false;
  if (db.isFlagSet("-per")) db.getFlagArgument("-per", 0, periodic);
  std::string error;
  // Periodic changes only the form passed on. No CVs or knots are added to close the curve, so the
  // caller must give them already overlapping.
  NodePtr top = makeCurve(nameFlag(db), cvs, knots, degree,
                          periodic ? CurveGeometry::kPeriodic : CurveGeometry::kOpen, &error);
  if (!top) throw CommandError("curve: " + error + ".");
  out->setString(top->name());
}

// The node a command's object argument names (a DAG path or a node name); an error without one.
Node* namedObject(const MString& name) {
  const std::string text = mhost::str(name);
  // A node's own name cannot contain '|', so a bar marks the text as a DAG path.
  Node* n = text.find('|') != std::string::npos ? findDagNodeByPath(text) : Scene::current().findNode(text);
  if (!n) throw CommandError("No object matches name: " + text);
  return n;
}

MSyntax skinClusterSyntax() {
  MSyntax s;
  s.addFlag("-n", "-name", MSyntax::kString);
  s.addFlag("-tsb", "-toSelectedBones");
  s.addFlag("-mi", "-maximumInfluences", MSyntax::kDouble);
  s.setObjectType(MSyntax::kStringObjects);
  return s;
}

// skinCluster joint... mesh: binds the mesh to the joints, each vertex wholly to the joint
// nearest to it in the bind pose.
void skinClusterCommand(const MArgDatabase& db, ScriptResult* out) {
  MStringArray objects;
  db.getObjects(objects);
  std::vector<Node*> joints;
  Node* mesh = nullptr;
  for (const MString& name : mhost::itemsOf(objects)) {
    Node* n = namedObject(name);
    // Asked before the transform test, because a mesh is usually named by its transform, which
    // would otherwise be taken for a joint. Any other transform counts as a joint.
    if (meshShapeOf(n)) {
      if (mesh) throw CommandError("skinCluster: give one mesh to bind.");
      mesh = n;
    } else if (n->hasFn(MFn::kTransform)) {
      joints.push_back(n);
    } else {
      throw CommandError("skinCluster: " + mhost::str(name) + " is neither a joint nor a mesh.");
    }
  }
  if (!mesh || joints.empty()) throw CommandError("skinCluster: give the joints, then the mesh to bind.");
  std::shared_ptr<MeshData> geometry = meshOutput(meshShapeOf(mesh));
  if (!geometry) throw CommandError("skinCluster: the mesh has no geometry.");
  MMatrix meshWorld = worldMatrixOf(meshShapeOf(mesh));
  std::vector<MPoint> at;
  // MPoint() is the origin, so its product with a joint's world matrix is the joint's position in
  // world space, the space the vertices are compared in.
  for (Node* j : joints) at.push_back(MPoint() * worldMatrixOf(j));
  std::vector<std::vector<double>> weights;
  for (const MPoint& p : geometry->geometry().points()) {
    MPoint world = p * meshWorld;
    size_t nearest = 0;
    for (size_t j = 1; j < at.size(); ++j) {
      // The strict comparison gives a tie to the joint named first: with joints at x = 0 and x =
      // 2, a vertex at x = 1 goes to the first.
      if (world.distanceTo(at[j]) < world.distanceTo(at[nearest])) nearest = j;
    }
    // One row per vertex and one column per joint, in the order of the joints list. The single 1
    // makes each row sum to 1.
    std::vector<double> row(joints.size(), 0.0);
    row[nearest] = 1.0;
    weights.push_back(row);
  }
  std::string error;
  NodePtr cluster = makeSkinCluster(mesh, joints, weights, nameFlag(db), &error);
  if (!cluster) throw CommandError("skinCluster: " + error + ".");
  out->kind = ScriptResult::StringArray;
  out->strings = {cluster->name()};
}

MSyntax polyUniteSyntax() {
  MSyntax s;
  s.addFlag("-n", "-name", MSyntax::kString);
  s.addFlag("-ch", "-constructionHistory", MSyntax::kBoolean);
  s.setObjectType(MSyntax::kStringObjects);
  return s;
}

// polyUnite mesh mesh...: one new mesh at the world root holding the given meshes' faces in world
// space, in the order given (the first mesh's vertices first). UVs are kept when every mesh has
// them. No history is kept: the given meshes are deleted, as with -ch 0.
void polyUniteCommand(const MArgDatabase& db, ScriptResult* out) {
  MStringArray objects;
  db.getObjects(objects);
  std::vector<Node*> tops;
  for (const MString& name : mhost::itemsOf(objects)) {
    Node* n = namedObject(name);
    // Testing the output and not just the shape also refuses a mesh without geometry, which the
    // merging loop below relies on.
    if (!meshOutput(meshShapeOf(n))) throw CommandError("polyUnite: " + mhost::str(name) + " is not a mesh.");
    tops.push_back(n);
  }
  if (tops.size() < 2) throw CommandError("polyUnite: give two or more meshes to unite.");
  std::vector<MPoint> points;
  std::vector<int> counts, connects, uvIds;
  std::vector<float> us, vs;
  bool uvs = true;
  for (Node* top : tops) {
    Node* shape = meshShapeOf(top);
    const MeshGeometry& g = meshOutput(shape)->geometry();
    const MMatrix world = worldMatrixOf(shape);
    // Taken before this mesh's points are appended, so it is the index its vertex 0 will get. If
    // the first mesh has 8 points, vertex 3 of the second becomes 11. uvBase does the same for UV
    // ids.
    const int base = static_cast<int>(points.size());
    const int uvBase = static_cast<int>(us.size());
    for (const MPoint& p : g.points()) points.push_back(p * world);
    counts.insert(counts.end(), g.faceCounts().begin(), g.faceCounts().end());
    for (int id : g.faceConnects()) connects.push_back(base + id);
    // Once a mesh without UVs is met this stays false: later meshes add none, and those already
    // gathered are not used.
    uvs = uvs && !g.uvIds.empty();
    if (!uvs) continue;
    us.insert(us.end(), g.us.begin(), g.us.end());
    vs.insert(vs.end(), g.vs.begin(), g.vs.end());
    for (int id : g.uvIds) uvIds.push_back(uvBase + id);
  }
  MeshGeometry united;
  std::string error;
  if (!united.setTopology(points, counts, connects, &error)) throw CommandError("polyUnite: " + error + ".");
  if (uvs) united.setUVs(us, vs, uvIds, nullptr);
  united.setSmoothNormals(false);
  std::string name = nameFlag(db);
  NodePtr made = makeMesh(name.empty() ? "polySurface1" : name, united);
  if (!made) throw CommandError("polyUnite: the object could not be made.");
  joinInitialShadingGroup(made.get());
  // The given meshes go only after the united one exists, so each error thrown above leaves them
  // in the scene.
  for (Node* top : tops) Scene::current().deleteNode(top);
  answerNew(made, "polyUnite", out);
}

MSyntax nurbsPlaneSyntax() {
  MSyntax s;
  primitiveFlags(s);
  s.addFlag("-w", "-width", MSyntax::kDouble);
  s.addFlag("-lr", "-lengthRatio", MSyntax::kDouble);
  s.addFlag("-d", "-degree", MSyntax::kDouble);
  s.addFlag("-u", "-patchesU", MSyntax::kDouble);
  s.addFlag("-v", "-patchesV", MSyntax::kDouble);
  return s;
}

// Does the work of count with the caller's own range. NaN is again caught by the floor test.
int wholeFlag(const MArgDatabase& db, const char* flag, int fallback, int low, int high) {
  double v = number(db, flag, fallback);
  if (v < low || v > high || v != std::floor(v))
    throw CommandError("nurbsPlane: " + std::string(flag) + " takes a whole number from " +
                       std::to_string(low) + " to " + std::to_string(high) + ".");
  return static_cast<int>(v);
}

// A plane surface facing +Y (other axes are not offered).
void nurbsPlaneCommand(const MArgDatabase& db, ScriptResult* out) {
  NurbsPlaneOptions o;
  o.width = size(db, "-w", 1.0, "nurbsPlane");
  o.lengthRatio = size(db, "-lr", 1.0, "nurbsPlane");
  o.degree = wholeFlag(db, "-d", 3, 1, 7);
  o.patchesU = wholeFlag(db, "-u", 1, 1, 1000);
  o.patchesV = wholeFlag(db, "-v", 1, 1, 1000);
  if (db.isFlagSet("-ax")) {
    double x = 0, y = 0, z = 0;
    db.getFlagArgument("-ax", 0, x);
    db.getFlagArgument("-ax", 1, y);
    db.getFlagArgument("-ax", 2, z);
    // Only the direction matters, so 0 2 0 is accepted like 0 1 0, while 0 -1 0 is refused.
    // Writing !(y > 0) refuses NaN as well.
    if (x != 0 || z != 0 || !(y > 0)) throw CommandError("nurbsPlane: only the axis 0 1 0 is supported.");
  }
  answerNew(makeNurbsPlane(nameFlag(db), o), "nurbsPlane", out);
}

// The constant exists so that its initializer runs when the program or library is loaded, which
// adds the commands without a call from elsewhere. A new command needs its line here.
const bool registeredGeometryCommands = [] {
  addHostCommand("polyCube", polyCubeSyntax, polyCubeCommand);
  addHostCommand("polyPlane", polyPlaneSyntax, polyPlaneCommand);
  addHostCommand("polySphere", polySphereSyntax, polySphereCommand);
  addHostCommand("polyUnite", polyUniteSyntax, polyUniteCommand);
  addHostCommand("nurbsPlane", nurbsPlaneSyntax, nurbsPlaneCommand);
  addHostCommand("curve", curveSyntax, curveCommand);
  addHostCommand("skinCluster", skinClusterSyntax, skinClusterCommand);
  return true;
}();

}  // namespace
}  // namespace mhost
