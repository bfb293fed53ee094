#pragma once
/// Type ids of the plug-in's node types that the scene look-ups search for. The look-ups compare
/// ids, never class names, so they find a node whichever part registers its type; each node
/// class's own `id` must equal the value here.

namespace throng {

constexpr unsigned int kHrdGlobalTypeId = 1140864;
constexpr unsigned int kHrdAgentTypeId = 1140865;
constexpr unsigned int kHrdAgentInfoTypeId = 1140866;
constexpr unsigned int kHrdBoundBoxTypeId = 1140867;
constexpr unsigned int kHrdBoundTypeId = 1140868;
constexpr unsigned int kHrdPlaceTypeId = 1140872;
constexpr unsigned int kHrdAgentGroupTypeId = 1140877;
constexpr unsigned int kHrdSpaceTypeId = 1140878;
constexpr unsigned int kHrdClothTypeId = 1140879;
constexpr unsigned int kHrdTerrainTypeId = 1140882;
constexpr unsigned int kHrdRoadTypeId = 1140883;
constexpr unsigned int kHrdSpotTypeId = 1140884;
constexpr unsigned int kHrdWindTypeId = 1140885;
constexpr unsigned int kHrdZoneTypeId = 1140886;
constexpr unsigned int kHrdDecisionTypeId = 1140890;
constexpr unsigned int kHrdBrainTypeId = 1140891;
constexpr unsigned int kHrdBrainPostTypeId = 1140892;
constexpr unsigned int kHrdRBDEmitterTypeId = 1140895;
constexpr unsigned int kHrdAgentParticleEmitterTypeId = 1140896;
constexpr unsigned int kHrdMeshDriveTypeId = 1140899;
constexpr unsigned int kHrdFormationTypeId = 1140900;
constexpr unsigned int kHrdCrossroadTypeId = 1140901;
constexpr unsigned int kHrdGeoVisInfoTypeId = 1140902;
constexpr unsigned int kHrdVarGroupTypeId = 1140904;
constexpr unsigned int kHrdPathTypeId = 1140906;
constexpr unsigned int kHrdVarHostTypeId = 1140907;

/// Type names of node types that a folder below the one that defines them creates by name: the
/// original-agent set-up (agent/) makes the joint-limit locators of physics/PhyJointNode.h.
constexpr char kHrdPhyJointTypeName[] = "HrdPhyJoint";

}  // namespace throng
