#pragma once
/// Output words that tie an agent to something in the scene: "uvpin:" pins it to a mesh by
/// texture coordinates (the agent keeps the pin, channel code 29, and the post step places it by
/// them); "ftp.follow", "ftp.follow.t" and "ftp.follow.r" move and turn it toward the target point
/// of the formation it was placed from; "follow_p_t", "follow_p_r" and their "(2d)" forms toward
/// the particle it was placed from. All change the agent's transform or send it a request. Main
/// thread only.

#include <maya/MObject.h>

#include <cstddef>
#include <string>
#include <vector>

namespace throng {

struct SimulationContext;

/// Above 0.95: pins the agent to `mesh` (a mesh shape) at the point of the mesh nearest to the
/// agent transform's world position and, a tenth of a unit further along its z axis, the point
/// that gives its facing: their UVs and faces go to the agent with channel code 29. The agent's
/// place is carried into the mesh's object space through both world matrices.
void pinToMeshUv(const MObject& agentTransform, const MObject& agentNode, const MObject& mesh, float value);

/// "uvpin:" + name with its value: the named node (found once per step) pins the agent when it is
/// a mesh. Used for the words that reach the output command interpreter.
void pinAgentToNamedMesh(SimulationContext* context, size_t agent, const std::string& meshName, float value);

/// The agent's fired "uvpin:" words with their merged values: the strongest word (the first of
/// equal ones, above 0) pins the agent when its value is at least 0.5 and its target is a mesh;
/// "uvpin:0" pins nothing.
void applyUvPinOutputs(SimulationContext* context, size_t agent, const std::vector<std::string>& words,
                       const std::vector<float>& values);

/// "ftp.follow" and "ftp.follow.t": with the largest value a, the agent's transform moves the
/// fraction a of the way to its formation target (above 0.01; onto it from 1 on).
void followFormationTarget(SimulationContext* context, size_t agent, const std::vector<float>& values);
/// "ftp.follow.r": the agent turns toward its formation target by the fraction of the largest
/// value (a spherical interpolation of its rotation, not limited to 1).
void faceFormationTarget(SimulationContext* context, size_t agent, const std::vector<float>& values);
/// "follow_p_t" (`planar` off) and "follow_p_t(2d)" (on, keeping the agent's height): the agent
/// moves the fraction min(c, 1) of the way to its particle, c being the largest value.
void followParticle(SimulationContext* context, size_t agent, const std::vector<float>& values, bool planar);
/// "follow_p_r" and "follow_p_r(2d)": the agent turns toward its particle by min(c, 1); with
/// `planar` about the vertical only.
void faceParticle(SimulationContext* context, size_t agent, const std::vector<float>& values, bool planar);

}  // namespace throng
