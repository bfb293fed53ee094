#pragma once
/// Agent cloth: every cloth mesh of an agent's type (HrdCloth nodes upstream of its agent group)
/// becomes one simulated cloth per agent, its points carried from the original agent onto the
/// agent. The attach points are pinned to the animated bones by their binding (the placement's
/// table, through clothBindingLookup); the free points collide with capsules made of
/// the bone boxes that carry `collideCloth`, and are read back with vertex normals into the
/// agent's AgentClothBuffers after each physics step.
///
/// Ownership: the cloths and fabrics of an agent are kept here, per agent, from createAgentCloth
/// until releaseAgentCloth (run by the resets, by the agent's destruction through the ragdoll
/// release, and for every agent when the world goes). A cloth whose fabric fails to cook is not
/// made; the others are: the agent counts, pins and reads back only the cloths it holds.
///
/// Main thread only, inside the agent's message pulls, never while the scene steps.

#include <PxPhysicsAPI.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>

#include <cstdint>
#include <vector>

namespace throng {

class HrdAgent;
struct ClothBinding;

/// Where the agents' cloth finds the binding of a cloth node: the placement's table, installed by
/// the plug-in. Null (or a null answer) leaves a cloth unpinned.
using ClothBindingLookup = const ClothBinding* (*)(const MObject& clothNode);
ClothBindingLookup& clothBindingLookup();

/// The cloth solver settings of the settings node, read as each agent's cloth is made.
struct ClothSettings {
  float density = 1.0f;
  float verticalStiffness = 1.0f;    ///< stretching phases
  float horizontalStiffness = 1.0f;  ///< horizontal stretching phases
  float shearStiffness = 0.75f;
  float bendStiffness = 0.5f;
  float solverFrequency = 120.0f;
  float damping = 0.5f;
  float drag = 0.3f;  ///< never above `damping`
  float inertia = 0.3f;
};
/// The settings of `global`, or the defaults above when it is null; the drag is limited.
ClothSettings readClothSettings(const MObject& global);

/// One cloth mesh as it is cooked: points in the agent's world space and three vertex ids per
/// triangle.
struct ClothMeshRecord {
  std::uint32_t vertexCount = 0;
  std::uint32_t triangleCount = 0;
  std::vector<physx::PxVec3> points;
  std::vector<std::uint32_t> triangles;
};
/// The host's triangles of `mesh`, its points moved by its world matrix, then by
/// `originalAgentInverse` and by `agentMatrix`. False for a node that is no mesh.
bool buildClothMesh(const MObject& mesh, const MMatrix& originalAgentInverse, const MMatrix& agentMatrix,
                    ClothMeshRecord* record);

/// The capsule of a box: its ends on the longest axis at plus and minus that half extent, placed by
/// `pose`, and the half extent of the remaining axis as radius (ties keep the earlier axis).
void boxCapsuleEnds(const physx::PxVec3& halfExtents, const physx::PxTransform& pose, physx::PxVec3* endA,
                    physx::PxVec3* endB, float* radius);

/// Area-weighted vertex normals of a triangle list, of unit length (a vertex on no triangle, or on
/// triangles of no area only, gets 0). `normals` is resized to 3 per point.
void clothVertexNormals(const std::vector<float>& positions, const std::vector<std::int32_t>& triangles,
                        std::vector<float>* normals);

/// `_ResetWithDynMsg`: releases the agent's cloth and gathers the cloth meshes of its type with
/// the matrices that carry them onto the agent; answers how many distinct meshes.
unsigned gatherAgentCloth(HrdAgent& agent);
/// Two collision spheres per body whose first shape's tag has `collideCloth`: the root's, then
/// the slots' in slot order.
void allocateClothColliders(HrdAgent& agent);
/// Colliders, then one cloth per gathered mesh, pinned and given its colliders.
void createAgentCloth(HrdAgent& agent);
/// `_KinematicDynMsg`: attach points onto the bones now; every other particle restarts at rest.
void updateClothAttachPoints(HrdAgent& agent);
/// `_KinematicDynMsg`: the collision spheres onto the bodies' stored poses.
void updateClothColliders(HrdAgent& agent);
/// `_FillClothInfo`: the particles and their normals into the agent's cloth buffers.
void fillClothInfo(HrdAgent& agent);
/// Releases the agent's cloths and fabrics and empties its cloth buffers.
void releaseAgentCloth(HrdAgent& agent);
/// releaseAgentCloth for every agent that holds cloth, for the world that goes.
void releaseAllAgentCloth();
/// The agent's cloths (for tests and the benchmark).
std::vector<physx::PxCloth*> agentCloths(const HrdAgent& agent);

}  // namespace throng
