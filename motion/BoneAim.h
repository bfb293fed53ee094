#pragma once
/// Bone aim: the aim request of an agent (channel code 2) turns named bones (a head, a torso)
/// towards target matrices by writing their additive rotation, which the next pose composes on
/// top of the clip rotation. Bones with aim limits have the aim direction clamped first, in the
/// space of the bone's pose before the additive rotation. Main thread: writes bone records and the
/// request's done flags.

#include "agent/AgentRecords.h"
#include "agent/BoneNode.h"
#include "agent/BoneTransforms.h"

#include <maya/MMatrix.h>
#include <maya/MTransformationMatrix.h>

namespace throng {

/// One entry of an aim request, by position j in its lists.
struct AimEntry {
  int index = 0;            ///< j
  MMatrix target;           ///< `matrices` entry j: the target's world matrix
  float weight = 1.0f;      ///< `floatsA` entry j: how far towards the aim orientation
  float amount = 1.0f;      ///< `floatsB` entry j: > 0 aims, <= 0 fades the additive rotation out
  int aimAxis = 0;          ///< `intsB` entry j: 0 x, 1 y, 2 z
  int upCode = 0;           ///< `intsC` entry j
  bool horizontal = false;  ///< `intsD` entry j: target height ignored
};

/// Aims every bone named in `request` (code 2): walks the tree from the root, depth first, each
/// bone composed against its parent's pose from before the request. Entries are handled once each
/// (the first entry of a name); the walk ends as soon as every entry is handled. An entry whose
/// lists are too short is never handled.
void applyAimRequest(AgentSkeleton* skeleton, const AgentMotionContext& agent, ChannelData* request);

/// Aims `bone` and then every bone below it, each against its parent's full transformation.
/// `parent` is the full transformation of the bone's parent.
void aimWalk(AgentSkeleton* skeleton, BoneNode* bone, const MTransformationMatrix& parent,
             ChannelData* request);

/// Composes `bone` onto `parent` (as accumulateBoneTransform) into `full`, and aims it when the
/// request names it and the entry is not done yet.
void aimBone(BoneNode* bone, const MTransformationMatrix& parent, MTransformationMatrix* full,
             ChannelData* request);

/// Writes the bone's additive rotation so that its aim axis turns towards the entry's target.
/// `pre` is the bone composed up to its clip rotation, `full` with its additive rotation and
/// scale. A zero aim direction (a horizontal aim at a target straight above, a target at the
/// bone) or a 3-D aim straight up or down leaves the bone as it is.
void aimBoneFree(BoneNode* bone, const AimEntry& entry, MTransformationMatrix pre,
                 MTransformationMatrix full);
/// As aimBoneFree, with the direction first clamped to the bone's aim limits.
void aimBoneLimited(BoneNode* bone, const AimEntry& entry, MTransformationMatrix pre,
                    MTransformationMatrix full);

}  // namespace throng
