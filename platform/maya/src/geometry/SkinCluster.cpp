// The "skinCluster" node type: linear blend skinning of its input mesh in the graph, and the helper
// that binds a mesh to joints.

#include <maya/MDataBlock.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <mayahost/Access.h>
#include <mayahost/Dag.h>
#include <mayahost/DataTypes.h>
#include <mayahost/Geometry.h>
#include <mayahost/NodeClass.h>

#include <map>

#include "GeometryInternal.h"

namespace mhost {

namespace {

// Filled by skinTypeAttributes when the node type is defined, then read by compute, skinWeights
// and makeSkinCluster. None of them may run before the type has been defined.
SkinAttributes skinAttrs;

// Missing data or data of another type counts as the identity matrix, so an influence without a
// bind matrix is skinned by its current matrix alone.
MMatrix matrixValue(const DataPtr& d) {
  if (d && d->dataType() == MFnData::kMatrix) return static_cast<const MatrixData&>(*d).value;
  return MMatrix();
}

// Logical indices of the existing elements of an array plug (after its connections are pulled).
std::vector<int> elementIndices(Node* n, const PlugRef& arrayPlug) {
  Scene::current().evaluate(arrayPlug);
  std::vector<int> out;
  PlugStore* s = n->store(arrayPlug.attr, arrayPlug.indices, false);
  if (s && s->elements) {
    for (const auto& e : *s->elements) out.push_back(e.first);
  }
  return out;
}

}  // namespace

// Gathers the weights as vertex -> influence -> weight, visiting only elements that exist. A
// vertex whose weightList element holds no weights gets no entry, because its row is created only
// when a first weight is read.
std::map<int, std::map<int, double>> skinWeights(Node* cluster) {
  std::map<int, std::map<int, double>> weights;
  for (int v : elementIndices(cluster, plugAt(cluster, skinAttrs.weightList))) {
    PlugRef list = plugAt(cluster, skinAttrs.weights);
    // A weights plug carries two indices: the vertex in slot 0 and the influence in slot 1. Slot 0
    // must be set before the influences of that vertex can be listed.
    list.indices[0] = v;
    for (int j : elementIndices(cluster, list)) {
      PlugRef w = list;
      w.indices[1] = j;
      weights[v][j] = readNumberPlug(w);
    }
  }
  return weights;
}

namespace {

class SkinClusterNode : public MPxNode {
 public:
  // Computes one outputGeometry element: reads the input mesh of the same index, builds one matrix
  // per influence, blends the points by weight and envelope, and stores a new mesh. A request for
  // another attribute is turned down with kUnknownParameter.
  MStatus compute(const MPlug& plug, MDataBlock& block) override {
    Node* n = mhost::nodeOf(block);
    if (mhost::plugRefOf(plug).attr != skinAttrs.outputGeometry) return MS::kUnknownParameter;
    // A plug without an index, or with a negative one, is treated as element 0.
    int element = mhost::plugRefOf(plug).indices.size() > 0 && mhost::plugRefOf(plug).indices[0] >= 0
                      ? mhost::plugRefOf(plug).indices[0]
                      : 0;
    DataPtr in = readData(plugAt(n, skinAttrs.inputGeometry, element));
    if (!in || in->dataType() != MFnData::kMesh) {
      // With no mesh coming in, an empty mesh is stored and the compute still succeeds, so readers
      // of the output get mesh data rather than nothing.
      storeOutput(plugAt(n, skinAttrs.outputGeometry, element), DataPtr(std::make_shared<MeshData>()));
      return MS::kSuccess;
    }
    const MeshData& input = static_cast<const MeshData&>(*in);
    double envelope = readNumberPlug(plugAt(n, skinAttrs.envelope));
    // Each influence's skinning matrix B_j M_j.
    std::map<int, MMatrix> skinning;
    // Influences are listed from the matrix array alone. An index that exists only in
    // bindPreMatrix gets no skinning matrix, and its weights are passed over below.
    for (int j : elementIndices(n, plugAt(n, skinAttrs.matrix))) {
      // Points are row vectors, so the left matrix acts first: out of the bind pose, then into the
      // joint's current pose. While a joint stands where it was bound the two cancel and its
      // vertices do not move.
      skinning[j] = matrixValue(readData(plugAt(n, skinAttrs.bindPreMatrix, j))) *
                    matrixValue(readData(plugAt(n, skinAttrs.matrix, j)));
    }
    std::map<int, std::map<int, double>> weights = skinWeights(n);
    // Works on a copy, as the input data belongs to the upstream plug and must stay unchanged.
    auto out = std::make_shared<MeshGeometry>(input.geometry());
    std::vector<MPoint> points = out->points();
    for (size_t v = 0; v < points.size(); ++v) {
      // The input's matrix is applied before skinning, and the output data is built without
      // passing one on, so the transformation is not handed downstream a second time.
      MPoint p = points[v] * input.matrix;
      auto w = weights.find(static_cast<int>(v));
      bool weighted = false;
      MVector sum;
      if (w != weights.end()) {
        for (const auto& entry : w->second) {
          auto m = skinning.find(entry.first);
          if (m == skinning.end() || entry.second == 0.0) continue;
          // Subtracting the origin turns the point into a vector that can be scaled and summed.
          // The total is not divided by the sum of the weights: a single weight of 0.5 under an
          // identity matrix takes (2, 0, 0) to (1, 0, 0).
          sum += (p * m->second - MPoint()) * entry.second;
          weighted = true;
        }
      }
      // A vertex that no influence holds stays where it is.
      MPoint deformed = weighted ? MPoint() + sum : p;
      // Linear blend from the undeformed to the deformed point. With x going from 2 to 6, an
      // envelope of 0.25 gives 2 + 4 * 0.25 = 3; values outside 0 to 1 are not clamped and
      // extrapolate.
      points[v] = MPoint(p.x + (deformed.x - p.x) * envelope, p.y + (deformed.y - p.y) * envelope,
                         p.z + (deformed.z - p.z) * envelope);
    }
    out->setPoints(points);
    storeOutput(plugAt(n, skinAttrs.outputGeometry, element), DataPtr(std::make_shared<MeshData>(out)));
    return MS::kSuccess;
  }
};

void addSkinClusterAttribute(NodeClass& cls, const MObject& attribute) {
  cls.addAttribute(std::static_pointer_cast<Attribute>(mhost::sharedObjectOf(attribute)));
}

// A function set's setters act on the attribute it created last, so each setter must follow its
// own create call and precede the next one on the same set.
void skinTypeAttributes(NodeClass& cls) {
  MFnTypedAttribute t;
  MFnNumericAttribute n;
  MFnCompoundAttribute c;
  MFnMatrixAttribute m;
  MObject inputGeometry = t.create("inputGeometry", "ig", MFnData::kMesh);
  t.setStorable(false);
  MObject groupId = n.create("groupId", "gi", MFnNumericData::kInt, 0.0);
  MObject input = c.create("input", "ip");
  c.addChild(inputGeometry);
  c.addChild(groupId);
  c.setArray(true);
  MObject outputGeometry = t.create("outputGeometry", "og", MFnData::kMesh);
  t.setArray(true);
  t.setStorable(false);
  t.setWritable(false);
  MObject envelope = n.create("envelope", "en", MFnNumericData::kFloat, 1.0);
  n.setKeyable(true);
  MObject matrix = m.create("matrix", "ma");
  m.setArray(true);
  MObject bindPreMatrix = m.create("bindPreMatrix", "pm");
  m.setArray(true);
  MObject weights = n.create("weights", "w", MFnNumericData::kDouble, 0.0);
  n.setArray(true);
  MObject weightList = c.create("weightList", "wl");
  c.addChild(weights);
  c.setArray(true);
  // Only top-level attributes are added here; inputGeometry, groupId and weights come in as
  // children of their compounds.
  for (const MObject* a : {&input, &outputGeometry, &envelope, &matrix, &bindPreMatrix, &weightList})
    addSkinClusterAttribute(cls, *a);
  skinAttrs.input = attributeOf(input);
  skinAttrs.inputGeometry = attributeOf(inputGeometry);
  skinAttrs.groupId = attributeOf(groupId);
  skinAttrs.outputGeometry = attributeOf(outputGeometry);
  skinAttrs.envelope = attributeOf(envelope);
  skinAttrs.matrix = attributeOf(matrix);
  skinAttrs.bindPreMatrix = attributeOf(bindPreMatrix);
  skinAttrs.weightList = attributeOf(weightList);
  skinAttrs.weights = attributeOf(weights);
  // These are the attributes whose changes make the output dirty. One that compute reads but that
  // is absent here would leave stale geometry; groupId is left out because compute does not read
  // it.
  for (Attribute* a : {skinAttrs.input, skinAttrs.inputGeometry, skinAttrs.envelope, skinAttrs.matrix, skinAttrs.bindPreMatrix,
                       skinAttrs.weightList, skinAttrs.weights})
    cls.addAffects(a, skinAttrs.outputGeometry);
}

// Runs during static initialisation but only queues the definition; the attributes are created
// when the registered callback is run.
const bool registeredSkinCluster = [] {
  registerBuiltinModule(30, [] {
    defineBuiltinType(
        "skinCluster", MFn::kSkinClusterFilter, "node",
        [] { return static_cast<MPxNode*>(new SkinClusterNode); }, skinTypeAttributes);
  });
  return true;
}();

}  // namespace

const SkinAttributes& skinAttributes() {
  return skinAttrs;
}

// Inserts the cluster between a copy of the bound geometry and the visible shape. The arguments
// are checked before the first node is created, so a refusal there leaves the scene unchanged.
NodePtr makeSkinCluster(Node* mesh, const std::vector<Node*>& joints,
                        const std::vector<std::vector<double>>& weights, const std::string& name,
                        std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return nullptr;
  };
  Node* shape = meshShapeOf(mesh);
  if (!shape) return fail("no mesh to bind");
  if (joints.empty()) return fail("no joints to bind to");
  for (Node* j : joints) {
    if (!j || !j->isAlive() || !j->hasFn(MFn::kTransform))
      return fail("an influence is not a joint or transform");
  }
  std::shared_ptr<MeshData> current = meshOutput(shape);
  if (!current) return fail("the mesh has no geometry");
  // Fewer rows than vertices are accepted; the vertices left over have no weights and keep their
  // place.
  if (weights.size() > static_cast<size_t>(current->geometry().numVertices()))
    return fail("more weight rows than vertices");
  Scene& scene = Scene::current();
  const MeshAttributes& M = meshAttributes();
  // The geometry as bound moves into an intermediate shape beside the deformed one.
  NodePtr orig =
      createDagNode(Registry::instance().findClass("mesh"), shape->name() + "Orig", dagParent(shape));
  if (!orig) return fail("could not make the original shape");
  scene.setValue(PlugRef{orig.get(), dagAttributes().intermediateObject, {}}, Value(1.0));
  setMeshGeometry(orig.get(), current->geometry());
  NodePtr cluster =
      scene.createNode(Registry::instance().findClass("skinCluster"), name.empty() ? "skinCluster1" : name);
  if (!cluster) return fail("could not make the skin cluster");
  Node* c = cluster.get();
  // The cluster reads from the intermediate shape, not from the shape it drives, which would close
  // a loop in the graph.
  scene.connect(plugAt(orig.get(), M.outMesh), plugAt(c, skinAttrs.inputGeometry, 0));
  for (size_t j = 0; j < joints.size(); ++j) {
    // A joint's position in the list is its influence number. The same number must index
    // bindPreMatrix, matrix and the second slot of weights, since compute matches them by it.
    int index = static_cast<int>(j);
    // The inverse world matrix is stored as a fixed value while the current one is connected live;
    // their difference is what moves the vertices.
    scene.setValue(plugAt(c, skinAttrs.bindPreMatrix, index),
                   DataPtr(std::make_shared<MatrixData>(worldMatrixOf(joints[j]).inverse())));
    scene.connect(plugAt(joints[j], dagAttributes().worldMatrix, 0), plugAt(c, skinAttrs.matrix, index));
  }
  for (size_t v = 0; v < weights.size(); ++v) {
    // Columns beyond the number of joints are ignored, and short rows are allowed.
    for (size_t j = 0; j < weights[v].size() && j < joints.size(); ++j) {
      // Zeros are not stored: compute skips them anyway, and the weight arrays stay sparse.
      if (weights[v][j] == 0.0) continue;
      PlugRef w = plugAt(c, skinAttrs.weights);
      w.indices[0] = static_cast<int>(v);
      w.indices[1] = static_cast<int>(j);
      scene.setValue(w, Value(weights[v][j]));
    }
  }
  // The shape's own points were just copied; tweaks stay on the deformed shape.
  scene.connect(plugAt(c, skinAttrs.outputGeometry, 0), plugAt(shape, M.inMesh));
  return cluster;
}

}  // namespace mhost
