#pragma once
/// The RenderMan export objects: one exported scene object of a frame (a NURBS surface, a polygon
/// mesh, an agent's render mesh as a procedural, or a light), read from the host when it is built,
/// kept in RenderMan's own layout and emitted later through the RenderMan Interface into whatever
/// context the caller opened. An object opens no attribute block, transform or motion block of its
/// own, and can be emitted any number of times.
///
/// Layout conversions (host-free, render/RibConversions.h):
/// - surfaces: RenderMan's u is the host's V and its v the host's U, for the CVs, the knots (each
///   extended by its end values) and the trim curves; CVs (x, y, z, w) as the host gives them, in
///   the order of the host's CV iterator with rows in V (V fastest);
/// - meshes: every face in reverse host order, st = (u, 1 - v) of the current UV set (a
///   face-vertex without UV gets the st of UV (0, 0)), face-vertex normals in the stored order,
///   all in object space; a transform above the shape with the attribute `asSubd` chooses the
///   subdivision forms.
///
/// Main thread, inside the RenderMan context the caller opened.

#include <maya/MBoundingBox.h>
#include <maya/MDagPath.h>
#include <maya/MFloatPointArray.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPointArray.h>
#include <maya/MString.h>

#include <memory>
#include <vector>

namespace throng {

/// What RibObj::kind and RibData::dataKind tell.
enum RibKind : int { kRibNone = 0, kRibSurface = 1, kRibMesh = 2, kRibLight = 3 };

/// The data of one export object.
class RibData {
 public:
  virtual ~RibData() = default;
  /// Issues the RenderMan calls of the object.
  virtual void emit() const = 0;
  /// Appends the object's vertex positions (x, y, z, 1) to `points`.
  virtual void copyPoints(MFloatPointArray* points) const = 0;
  /// Keeps a copy of the next motion sample's vertex positions (motion vectors).
  virtual void setNextSamplePoints(const MFloatPointArray& points) = 0;
  /// True when `other` describes the same object with the same data.
  virtual bool matchesSample(const RibData& other) const = 0;
  virtual int dataKind() const = 0;
};

/// What an agent's render mesh needs to become a procedural (ignored unless `procedural`).
struct RibProceduralArgs {
  bool procedural = false;
  int agentType = 0;
  int geometryIndex = 0;
  MString programPath;   ///< the run-program executable or the dynamic-load library
  MString assetsFolder;  ///< the asset root, ending in "/"
  MMatrix ownerWorldMatrix;  ///< the agent node's world matrix
  MString firstPose;     ///< sample 0's pose under deformation blur, else empty
  MPointArray firstBound;  ///< sample 0's bound corners (two points) under deformation blur
  MString pose;          ///< this sample's pose text
  float shutterOpen = 0.0f;
  float shutterClose = 0.0f;
};

/// The subdivision switches of a mesh's transform.
struct SubdivisionSwitches {
  bool asSubd = false;
  bool asHiSubd = false;
  bool interpolateBoundary = false;
};

/// The switches of the transform above `shape` (the path with its last node popped): read when it
/// has the attribute `asSubd`, all off otherwise.
SubdivisionSwitches readSubdivisionSwitches(const MDagPath& shape);

/// A NURBS surface: RiNuPatch of its CVs, after RiTrimCurve when it is trimmed.
class RibSurfaceData : public RibData {
 public:
  /// Reads the surface. Throws the host string "Ill-defined nurbs object: " + the shape's name when
  /// it has fewer than 2 CVs in U or in V.
  explicit RibSurfaceData(const MDagPath& surface);

  void emit() const override;
  /// RiTrimCurve of the trim loops, only when trimmed; they apply to the patch that follows.
  void emitTrimCurves() const;
  void copyPoints(MFloatPointArray*) const override {}
  void setNextSamplePoints(const MFloatPointArray&) override {}
  bool matchesSample(const RibData& other) const override;
  int dataKind() const override { return kRibSurface; }

  bool trimmed = false;
  int nu = 0, nv = 0;          ///< CVs in the host's V and U
  int uorder = 0, vorder = 0;  ///< host degree in V and U, plus 1
  std::vector<float> uknot, vknot;
  float umin = 0, umax = 0, vmin = 0, vmax = 0;
  std::vector<float> pw;  ///< 4 per CV
  // Trim loops: per boundary its curve count; per curve order, CV count, extended knots, domain.
  int nloops = 0;
  std::vector<int> ncurves, order, n;
  std::vector<float> knot, min, max, u, v, w;
};

/// A polygon mesh (polygons, subdivision or hierarchical subdivision mesh), or an agent's render
/// mesh as a procedural (then it holds no mesh arrays).
class RibMeshData : public RibData {
 public:
  RibMeshData(const MDagPath& mesh, const MObject& node, const SubdivisionSwitches& switches,
              const RibProceduralArgs& procedural);

  void emit() const override;
  void copyPoints(MFloatPointArray* points) const override;
  void setNextSamplePoints(const MFloatPointArray& points) override;
  /// Never for a procedural; else same topology, and points and normals within 0.0001.
  bool matchesSample(const RibData& other) const override;
  int dataKind() const override { return kRibMesh; }
  /// The motion vectors emitted with the mesh: next-sample point minus point, only when the next
  /// sample has exactly as many points as the mesh; empty otherwise.
  std::vector<float> motionVectors() const;

  MObject meshObject;
  MObject node;
  int faceCount = 0;
  std::vector<int> faceVertexCounts;
  std::vector<int> faceVertexIds;  ///< each face reversed
  std::vector<float> points;       ///< 3 per vertex
  int vertexCount = 0;
  std::vector<float> normals;  ///< 3 per face-vertex, stored order
  std::vector<float> st;       ///< 2 per face-vertex, stored order
  bool asSubd = false, asHiSubd = false, interpolateBoundary = false;
  // The procedural kind.
  bool procedural = false;
  int agentType = 0;
  int geometryIndex = 0;
  MString programPath, assetsFolder, requestString;
  MBoundingBox bound;
  float shutterOpen = 0.0f, shutterClose = 0.0f;
  MFloatPointArray nextSamplePoints;

 private:
  void readMesh(const MDagPath& mesh);
  void buildProcedural(const RibProceduralArgs& args);
  void emitProcedural() const;
};

/// The agent's box with its eight corners carried through `ownerWorldMatrix`, so that a turned
/// agent stays inside it (the bound of a procedural); empty for a null node.
MBoundingBox agentWorldBound(const MObject& agent, const MMatrix& ownerWorldMatrix);

/// Builds the data of a light shape for the export (render/RibLightData.h).
std::unique_ptr<RibData> makeRibLightData(const MDagPath& light);

/// One exported object: the data its shape gives and the world matrix of its path.
class RibObj {
 public:
  /// `node`: the agent node for agent geometry, null otherwise. Reads the shape of `path` by kind
  /// (surface, mesh, light; anything else gives kind 0 and no data). May throw the host string of
  /// an ill-defined surface.
  RibObj(const MObject& node, const MDagPath& path, const RibProceduralArgs& procedural = RibProceduralArgs());
  virtual ~RibObj();
  RibObj(const RibObj&) = delete;
  RibObj& operator=(const RibObj&) = delete;

  /// Nothing without data; a trimmed surface's trim curves first, then the data.
  void emit() const;
  /// Forwarded to a mesh's data; nothing for other kinds.
  void copyPoints(MFloatPointArray* points) const;
  void setNextSamplePoints(const MFloatPointArray& points);

  int kind = kRibNone;
  MObject node;
  bool procedural = false;
  int agentType = 0;
  int geometryIndex = 0;
  MString programPath;
  MString assetsFolder;
  std::unique_ptr<RibData> data;
  MMatrix matrix;  ///< the path's inclusive matrix when built; the frame writer may replace it
};

}  // namespace throng
