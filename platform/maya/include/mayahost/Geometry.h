#pragma once
/// The host's geometry shapes and the helpers that make them: "mesh" and "nurbsCurve" shapes, the
/// polygon primitives, curves and skin clusters, for the host's commands and for tests.
///
/// Rules this layer keeps:
/// - A "mesh" shape's outMesh is its inMesh (its own geometry when nothing feeds inMesh) moved by
///   the tweaks in `pnts`; worldMesh[0] is outMesh placed by the shape's world matrix. Both are
///   computed when read, and share one geometry (and its accelerator) as long as no tweak moves a
///   point.
/// - A "nurbsCurve" shape's `local` is its `create` input (its own curve when nothing feeds it);
///   worldSpace[0] is `local` placed by the world matrix.
/// - A "skinCluster" deforms input[0].inputGeometry into outputGeometry[0] by linear blend
///   skinning: p' = (1 - e) p + e sum_j w_j p B_j M_j, with B_j = bindPreMatrix[j],
///   M_j = matrix[j] and w_j = weightList[vertex].weights[j] as stored (not normalised).

#include <maya/MDagPath.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <mayahost/CurveGeometry.h>
#include <mayahost/MeshGeometry.h>
#include <mayahost/Node.h>

#include <memory>
#include <string>
#include <vector>

namespace mhost {

// ---- meshes ----

/// The mesh shape at or directly below `node` (the node itself when it is one), or null.
Node* meshShapeOf(Node* node);
/// The geometry a mesh shape shows (its outMesh, computed when dirty), or null.
std::shared_ptr<MeshData> meshOutput(Node* shape);
/// Gives a mesh shape its own geometry (its inMesh, which must be unconnected).
MStatus setMeshGeometry(Node* shape, const MeshGeometry& geometry);

/// Creates a transform named `name` (by the clash rule; "" gives the primitive's default name,
/// "pCube1" …) with a mesh shape "<name>Shape" under it; answers the transform.
struct PolyCubeOptions {
  double width = 1.0, height = 1.0, depth = 1.0;
  int subdivisionsX = 1, subdivisionsY = 1, subdivisionsZ = 1;
};
struct PolyPlaneOptions {
  double width = 1.0, height = 1.0;
  int subdivisionsX = 10, subdivisionsY = 10;
};
struct PolySphereOptions {
  double radius = 1.0;
  int subdivisionsAxis = 20, subdivisionsHeight = 20;
};
/// The primitives' geometry alone (centred on the origin; the plane lies in XZ facing +Y, the
/// cube's faces are +Z, +Y, -Z, -Y, +X, -X in that order at one subdivision).
MeshGeometry polyCubeGeometry(const PolyCubeOptions& options);
MeshGeometry polyPlaneGeometry(const PolyPlaneOptions& options);
MeshGeometry polySphereGeometry(const PolySphereOptions& options);
NodePtr makePolyCube(const std::string& name = "", const PolyCubeOptions& options = {});
NodePtr makePolyPlane(const std::string& name = "", const PolyPlaneOptions& options = {});
NodePtr makePolySphere(const std::string& name = "", const PolySphereOptions& options = {});
/// The host's shape name for a transform's name: "Shape" before any trailing number
/// ("pCube1" gives "pCubeShape1", "box" gives "boxShape").
std::string shapeNameFor(const std::string& transformName);
/// A transform with a mesh shape holding `geometry`; answers the transform.
NodePtr makeMesh(const std::string& name, const MeshGeometry& geometry, Node* parent = nullptr);

// ---- curves ----

/// The curve shape at or directly below `node`, or null.
Node* curveShapeOf(Node* node);
/// The curve a curve shape shows (its `local`, computed when dirty), or null.
std::shared_ptr<CurveData> curveOutput(Node* shape);
/// Gives a curve shape its own curve (its `create`, which must be unconnected).
MStatus setCurveGeometry(Node* shape, const CurveGeometry& geometry);
/// A transform ("curve1" …) with a "nurbsCurve" shape holding the curve; answers the transform.
/// Knots are host style (numCVs + degree - 1). Fails with a message in *error for bad input.
NodePtr makeCurve(const std::string& name, const std::vector<MPoint>& cvs, const std::vector<double>& knots,
                  int degree, int form, std::string* error = nullptr);

// ---- skin clusters ----

/// Binds the mesh shape (or the transform over it) to the joints: a "skinCluster" whose matrix[j]
/// is fed by joint j's worldMatrix[0] and whose bindPreMatrix[j] is its current world inverse;
/// the shape's geometry moves into a new intermediate shape "<shape>Orig" that feeds the cluster,
/// and the cluster feeds the shape. weights[v][j]: the weight of joint j on vertex v (missing
/// entries are 0). Answers the cluster node, or null with a message in *error.
NodePtr makeSkinCluster(Node* mesh, const std::vector<Node*>& joints,
                        const std::vector<std::vector<double>>& weights, const std::string& name = "",
                        std::string* error = nullptr);

// ---- scene files ----

/// The data of the setAttr words that follow -type "mesh" / -type "nurbsCurve" (what the scene
/// writer puts out for them: see GeometryText.cpp); null with a reason in *error for bad words.
DataPtr meshDataFromWords(const std::vector<std::string>& words, std::string* error);
DataPtr curveDataFromWords(const std::vector<std::string>& words, std::string* error);

}  // namespace mhost
