#pragma once
/// The in-memory clip of an action node and the record through which agents fetch it.
///
/// The first agent that fetches an action hands the node a request (an ActionClipData filled from
/// the node's clip attributes for that agent's bone count); the node copies it into its
/// ActionClipCache, and every later fetch, by any agent, is answered with the same cache until the
/// node clears it. The cache remembers the bone count it was built for: a reader with another
/// bone count reads through the bounded accessors below, which never step past the arrays.
/// Host-free.

#include "motion/PoseBlend.h"

#include <string>
#include <vector>

namespace throng {

/// The clip an action node holds between its first fetch and its clear. Rotations in degrees.
struct ActionClipCache {
  bool cached = false;
  short frameCount = 0;                          ///< F
  short lastBoneIndex = 0;                       ///< B - 1: the clip holds B bones
  std::vector<float> rootMotion;                 ///< F x 6: the agent's root motion, frame 0 first
  std::vector<std::vector<float>> boneChannels;  ///< F arrays of B x 6: tx ty tz rx ry rz per bone
  std::vector<std::vector<float>> boneScales;    ///< F arrays of B x 3: sx sy sz per bone
  std::vector<short> customDataCounts;           ///< B: custom values of each bone
  /// F arrays: every bone's custom values, bone 0's first, zero-padded to the sum of the counts
  /// (a frame that had more keeps them all).
  std::vector<std::vector<float>> customValues;
  std::vector<std::string> boneNames;  ///< B, bone 0 first
  unsigned char matchByName = 0;
  /// Per frame, the bones' rotations as quaternions; a frame is filled by its first rotationsAt.
  mutable std::vector<std::vector<PoseQuaternion>> rotations;

  /// B; 0 while no clip is held.
  int boneCount() const { return cached ? lastBoneIndex + 1 : 0; }
  /// The six root values of `frame`; null outside the clip.
  const float* rootAt(int frame) const;
  /// The six channels of `bone` at `frame`; null outside the clip.
  const float* channelsAt(int frame, int bone) const;
  /// The three scales of `bone` at `frame`; null outside the clip.
  const float* scaleAt(int frame, int bone) const;
  /// The custom values of `frame` (empty outside the clip).
  const std::vector<float>& customValuesAt(int frame) const;
  /// The rotations of every bone at `frame` as quaternions (quaternionFromDegrees), worked out on
  /// first need and kept with the clip; null outside the clip. Main thread.
  const PoseQuaternion* rotationsAt(int frame) const;

  /// Frees everything and returns to the empty state.
  void clear();
};

/// Request and answer of a clip fetch (`_FetchMsg`). As a request the requester fills the
/// request fields from the node's attributes; as an answer the node fills frameCount,
/// matchByName and `clip`, and leaves lastBoneIndex as the requester set it.
struct ActionClipData {
  /// Request: the requesting agent's bones below its root, so that B = lastBoneIndex + 1.
  short lastBoneIndex = 0;
  /// Request: the node's `length`. Answer: the held clip's F.
  short frameCount = 0;
  std::vector<float> rootMotion;                 ///< request: F x 6 values of `agentData`
  std::vector<std::vector<float>> boneChannels;  ///< request: per frame B x 6 values
  std::vector<std::vector<float>> boneScales;    ///< request: per frame B x 3 values
  std::vector<short> customDataCounts;           ///< request: B counts
  std::vector<std::vector<float>> customValues;  ///< request: per frame the element's values
  std::vector<short> customFrameCounts;          ///< request: per frame how many values to take
  /// Request: the node's `matchName`. Answer: the held clip's switch.
  unsigned char matchByName = 0;
  std::vector<std::string> boneNames;  ///< request: B names
  /// Answer: the node's clip, valid until the node clears it or is deleted; null when the node
  /// answered nothing (it held no clip and was handed no request).
  const ActionClipCache* clip = nullptr;

  /// How many bones the requester may read from the answer: its own count, or the clip's when
  /// that is smaller. 0 without an answer.
  int sharedBoneCount() const;
};

/// Builds `clip` from `request` (the clip must be empty): F frames and B bones as the request
/// says, the request's values copied in, anything the request lacks as 0 (scales 1), custom values
/// taken as customFrameCounts says and zero-padded to the sum of the counts, added in 16-bit
/// signed arithmetic. Negative counts build an empty clip.
void buildActionClip(const ActionClipData& request, ActionClipCache* clip);

/// Writes the answer of a held clip into `answer`.
void answerWithClip(const ActionClipCache& clip, ActionClipData* answer);

}  // namespace throng
