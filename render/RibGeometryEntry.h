#pragma once
/// One exported geometry of a RenderMan frame with its one or two motion samples: the frame writer
/// makes an entry per agent render mesh, scene mesh, surface or light, adds sample 0 at the frame's
/// time and, with motion blur, sample 1 a frame later, emits what the entry says and drops it at
/// the end of the frame.
///
/// An agent render mesh exported as a procedural carries the agent's pose in its request; under
/// deformation blur the first sample's pose and bound are kept, so that sample 1's request holds
/// both poses ("1 ", pose 0, pose 1) and its bound covers both samples. A procedural never matches
/// another sample, so `geometryMoves` is always set for such meshes under deformation blur.
/// Main thread.

#include "render/RibObj.h"

#include <maya/MDagPath.h>
#include <maya/MMatrix.h>
#include <maya/MMatrixArray.h>
#include <maya/MObject.h>
#include <maya/MPointArray.h>
#include <maya/MString.h>

#include <memory>

namespace throng {

struct RibGeometryEntry {
  bool hidden = false;          ///< hidden in this frame: the frame writer does not emit it
  bool transformMoves = false;  ///< the two samples' matrices differ (exactly)
  bool geometryMoves = false;   ///< the two samples' data do not match
  bool isAgent = false;         ///< a render mesh of an agent (agent shading)
  MObject owner;                ///< the agent node; null for scene geometry
  MObject rootJoint;            ///< the agent's root joint where the frame writer keeps it; not read here
  int agentId = 0;              ///< the agent's `agid`; its low 16 bits seed per-agent variants
  MMatrixArray sampleMatrices;  ///< the matrix the frame writer keeps for each sample, in order
  bool procedural = false;
  int agentType = 0;
  int geometryIndex = 0;
  MString programPath;
  MString assetsFolder;
  MString firstPose;        ///< sample 0's pose under deformation blur
  MPointArray firstBound;   ///< sample 0's bound corners (minimum, maximum) under deformation blur
  MDagPath path;            ///< the exported shape
  std::shared_ptr<RibObj> sample0;
  std::shared_ptr<RibObj> sample1;
};

/// What one call of addGeometrySample hands over.
struct GeometrySample {
  MObject owner;               ///< the agent node, or null
  MDagPath path;               ///< the shape
  bool isAgent = false;
  int agentId = 0;
  bool compareSamples = false;  ///< the deformation blur switch: compare the two samples' data
  MMatrix sampleMatrix;         ///< the matrix the frame writer keeps for this sample
  MMatrix ownerWorldMatrix;     ///< the world matrix of `owner`
  bool procedural = false;
  int agentType = 0;
  int geometryIndex = 0;
  MString programPath;
  MString assetsFolder;
  MString pose;  ///< this sample's pose text
  float shutterOpen = 0.0f;
  float shutterClose = 0.0f;
  bool hidden = false;
};

/// Adds one sample: the first call gives sample 0 (and, for a procedural under deformation blur,
/// keeps its pose and its bound's corners), the second sample 1 (and sets `transformMoves` and,
/// with `compareSamples`, `geometryMoves`). May throw the host string of an ill-defined surface;
/// the entry then keeps what it held before the object was built.
void addGeometrySample(RibGeometryEntry* entry, const GeometrySample& sample);

}  // namespace throng
