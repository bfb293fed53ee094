/*
 * Turns an agent's pose, transform and cloth into an AgentCacheImage and poses an agent from one.
 * A pull arrives at syncAgentCacheRecord, which adds up the record's size, reads a record or
 * writes one, depending on the sizing flag and the published stream. Writing goes from the agent
 * through agentCacheImage to a float array and the file; reading fills an image first and then
 * hands it to applyImage. Both directions number the bones by bonesInRecordOrder and take their
 * switches from cacheRecordSwitches, so a record must be read with the same bone order and
 * switches it was written with.
 */
#include "cache/AgentCacheRecord.h"

#include "agent/AgentNode.h"
#include "agent/AgentRequests.h"
#include "agent/BoneNode.h"
#include "core/Mailboxes.h"
#include "core/NodeMatrices.h"
#include "core/Numeric.h"

#include <maya/MDoubleArray.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnTransform.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace throng {

// With no stream published here and sizing off, a pull leaves the agent and the files alone.
Mailbox<AgentCacheStream> agentCacheStream;

namespace {

constexpr float kAdditiveThreshold = 0.0618f;

MObject transformOf(const HrdAgent& agent) {
  return MFnDagNode(agent.thisMObject()).parent(0);
}

MPlug agentScalePlug(const HrdAgent& agent) {
  return MPlug(agent.thisMObject(), HrdAgent::attribute(AgentSetting::kAgentScale));
}

void copyThree(const float* from, float* to) {
  std::copy(from, from + 3, to);
}

// The bone's pose with its additive channels composed on (degrees), or its pose as it is.
void bonePose(const BoneNode& bone, float translate[3], float rotate[3]) {
  // Without effective additive channels the floats are copied unchanged, which avoids the rounding
  // of a trip through a matrix and back to angles.
  if (!hasAdditiveChannels(bone)) {
    copyThree(bone.translate, translate);
    copyThree(bone.rotate, rotate);
    return;
  }
  const float* add = bone.additive;
  MTransformationMatrix t;
  // Both translations go in before any rotation, so they simply add up: 1 and an additive 0.5 give
  // 1.5.
  t.addTranslation(MVector(bone.translate[0], bone.translate[1], bone.translate[2]), MSpace::kObject);
  t.addTranslation(MVector(add[0], add[1], add[2]), MSpace::kObject);
  const double current[3] = {bone.rotate[0] * kDegreesToRadians, bone.rotate[1] * kDegreesToRadians,
                             bone.rotate[2] * kDegreesToRadians};
  const double added[3] = {add[3] * kDegreesToRadians, add[4] * kDegreesToRadians,
                           add[5] * kDegreesToRadians};
  // Rotations about different axes do not commute, so the bone's own must stay ahead of the
  // additive one. About a single axis they add: 10 and 5 degrees give 15.
  t.addRotation(current, MTransformationMatrix::kXYZ, MSpace::kObject);
  t.addRotation(added, MTransformationMatrix::kXYZ, MSpace::kObject);
  const MVector moved = t.getTranslation(MSpace::kTransform);
  const MEulerRotation turned = t.eulerRotation().reorder(MEulerRotation::kXYZ);
  const double values[6] = {moved.x,
                            moved.y,
                            moved.z,
                            turned.x * kRadiansToDegrees,
                            turned.y * kRadiansToDegrees,
                            turned.z * kRadiansToDegrees};
  for (int i = 0; i < 3; ++i) {
    translate[i] = static_cast<float>(values[i]);
    rotate[i] = static_cast<float>(values[3 + i]);
  }
}

// Scale and custom values are taken whatever the switches say; the switches come in only when the
// image is sized, written or applied. Additive channels affect translation and rotation, not
// scale.
CachedBone cachedBone(const BoneNode& bone) {
  CachedBone cached;
  bonePose(bone, cached.translate, cached.rotate);
  copyThree(bone.scale, cached.scale);
  cached.custom = bone.customData;
  return cached;
}

// The transform's values: in the home group's space when the agent was moved out of it (a
// reparenting output), else its own local values. Rotations XYZ in radians, whatever the
// transform's rotation order, as the reader sets them.
void transformValues(const HrdAgent& agent, AgentCacheImage* image) {
  const MObject transform = transformOf(agent);
  // Without a transform above the agent, the image keeps its default translate, rotate and scale.
  if (transform.isNull() || !transform.hasFn(MFn::kTransform)) return;
  const MObject home = agent.homeGroup();
  MVector translate;
  MEulerRotation rotate;
  double scale[3] = {1.0, 1.0, 1.0};
  // Only the direct parent is compared, so a transform anywhere but right under the home group
  // takes the world matrix path.
  if (!home.isNull() && MFnDagNode(transform).parent(0) != home) {
    MMatrix world, homeWorld;
    worldMatrixOf(transform, &world);
    worldMatrixOf(home, &homeWorld);
    // Multiplying by the inverse of the home's world matrix gives the matrix the transform would
    // have as a child of home. With unrotated, unscaled nodes, a world x of 7 and a home at x 5
    // give 2.
    const MTransformationMatrix relative(world * homeWorld.inverse());
    translate = relative.getTranslation(MSpace::kTransform);
    rotate = relative.eulerRotation();
    relative.getScale(scale, MSpace::kTransform);
  } else {
    MFnTransform fn(transform);
    translate = fn.getTranslation(MSpace::kTransform);
    fn.getRotation(rotate);
    fn.getScale(scale);
  }
  // Reordering an XYZ rotation would move angles past +-pi to their other solution, and a frame
  // played back and cached again would not write the same record.
  if (rotate.order != MEulerRotation::kXYZ) rotate.reorderIt(MEulerRotation::kXYZ);
  const double values[9] = {translate.x, translate.y, translate.z, rotate.x, rotate.y,
                            rotate.z,    scale[0],    scale[1],    scale[2]};
  for (int i = 0; i < 3; ++i) {
    image->translate[i] = static_cast<float>(values[i]);
    image->rotate[i] = static_cast<float>(values[3 + i]);
    image->scale[i] = static_cast<float>(values[6 + i]);
  }
}

void clothOf(const HrdAgent& agent, AgentCacheImage* image) {
  const AgentClothBuffers& cloth = agent.clothBuffers();
  // The five arrays run in parallel, one entry per mesh; stopping at the shortest keeps `m` valid
  // in all of them.
  const size_t meshes =
      std::min({cloth.meshPointCounts.size(), cloth.meshTriangleCounts.size(), cloth.meshIndices.size(),
                cloth.meshPoints.size(), cloth.meshNormals.size()});
  for (size_t m = 0; m < meshes; ++m) {
    CachedClothMesh mesh;
    // A negative count becomes 0, and a count larger than the data is cut to what is there: 4
    // triangles ask for 12 indices, but 10 are taken if only 10 are held.
    const size_t indices = std::min(3 * static_cast<size_t>(std::max(cloth.meshTriangleCounts[m], 0)),
                                    cloth.meshIndices[m].size());
    // Positions and normals share one length, so every kept position value has its normal value. 5
    // points ask for 15 floats from each array, less if either is shorter.
    const size_t values = std::min(3 * static_cast<size_t>(std::max(cloth.meshPointCounts[m], 0)),
                                   std::min(cloth.meshPoints[m].size(), cloth.meshNormals[m].size()));
    mesh.indices.assign(cloth.meshIndices[m].begin(),
                        cloth.meshIndices[m].begin() + static_cast<long>(indices));
    mesh.positions.assign(cloth.meshPoints[m].begin(),
                          cloth.meshPoints[m].begin() + static_cast<long>(values));
    mesh.normals.assign(cloth.meshNormals[m].begin(),
                        cloth.meshNormals[m].begin() + static_cast<long>(values));
    image->cloth.push_back(std::move(mesh));
  }
}

// When the record holds fewer values than the bone, the bone's remaining ones keep what they had.
void readCustom(const std::vector<float>& values, BoneNode* bone) {
  // Values beyond what the bone holds are read and dropped.
  const size_t n = std::min(values.size(), bone->customData.size());
  std::copy(values.begin(), values.begin() + static_cast<long>(n), bone->customData.begin());
}

// Appends to the agent's buffers and does not clear them itself. The counts come from the array
// sizes: 12 indices make 4 triangles.
void setCloth(HrdAgent& agent, const AgentCacheImage& image) {
  AgentClothBuffers& cloth = agent.clothBuffers();
  for (const CachedClothMesh& mesh : image.cloth) {
    cloth.meshTriangleCounts.push_back(static_cast<int32_t>(mesh.indices.size() / 3));
    cloth.meshPointCounts.push_back(static_cast<int32_t>(mesh.positions.size() / 3));
    cloth.meshIndices.push_back(mesh.indices);
    cloth.meshPoints.push_back(mesh.positions);
    cloth.meshNormals.push_back(mesh.normals);
  }
}

// Poses the agent from the image; `bones` are the agent's bones in record order.
void applyImage(HrdAgent& agent, const std::vector<BoneNode*>& bones, const AgentCacheImage& image,
                const CacheRecordSwitches& switches, bool keepBlockedTranslates) {
  // Comes ahead of setCloth, which appends to the agent's cloth buffers.
  agent.releaseRunArrays();
  setCloth(agent, image);
  if (switches.agentScale) agentScalePlug(agent).setValue(image.agentScale);

  const MObject transform = transformOf(agent);
  if (!transform.isNull() && transform.hasFn(MFn::kTransform)) {
    MFnTransform fn(transform);
    // Set as local values under the present parent, so values recorded in the home group's space
    // fit a transform that sits in that group.
    fn.setTranslation(MVector(image.translate[0], image.translate[1], image.translate[2]),
                      MSpace::kTransform);
    // The transform's angles are radians, while the bone rotations in the same image are degrees.
    fn.setRotation(MEulerRotation(image.rotate[0], image.rotate[1], image.rotate[2], MEulerRotation::kXYZ));
    if (switches.scaleChannels) {
      const double scale[3] = {image.scale[0], image.scale[1], image.scale[2]};
      fn.setScale(scale);
    }
  }

  // Bones and records are paired by index, and the shorter list ends the loop; bones past it keep
  // their pose.
  for (size_t i = 0; i < bones.size() && i < image.bones.size(); ++i) {
    BoneNode* bone = bones[i];
    const CachedBone& cached = image.bones[i];
    copyThree(cached.rotate, bone->rotate);
    // The root always takes its translation; other bones only with bone translations and unless
    // the rig blocks them (when the caller keeps blocked translations).
    const bool root = i == 0;
    if (root || (switches.boneTranslates && !(keepBlockedTranslates && bone->blockTranslate != 0)))
      copyThree(cached.translate, bone->translate);
    if (switches.scaleChannels) copyThree(cached.scale, bone->scale);
    readCustom(cached.custom, bone);
  }
  BoneNode* root = agent.skeleton().root.get();
  // Runs after the loop because it starts from the root and needs the new scales of the bones
  // below it. Without scale channels no bone scale has changed, and a root without children has
  // nothing to pass on.
  if (switches.scaleChannels && root != nullptr && root->firstChild != nullptr) propagateInverseScale(root);
}

// The record is built whole in memory and then written in one call. A failure only sets `failed`;
// writeAgentCacheFrame reads it after the last agent and removes the file.
void writeRecord(HrdAgent& agent, AgentCacheStream* stream) {
  std::vector<float> record;
  appendCacheRecord(agentCacheImage(agent), cacheRecordSwitches(*stream), &record);
  if (!writeCacheFloats(stream->file, record)) stream->failed = 1;
}

// Fills an image completely before touching the agent, so a record that ends early sets `failed`
// and leaves the pose as it was. Floats in memory take precedence over the file.
void readRecord(HrdAgent& agent, AgentCacheStream* stream) {
  const CacheRecordSwitches switches = cacheRecordSwitches(*stream);
  const std::vector<BoneNode*> bones = bonesInRecordOrder(agent.skeleton());
  AgentCacheImage image;
  bool whole;
  if (stream->floats != nullptr) {
    // A position past the end leaves an empty reader instead of a negative length: with 100 floats
    // and 120 read, `at` is 100 and 0 remain.
    const size_t at = std::min(stream->floatsRead, stream->floatCount);
    MemoryFloatReader reader(stream->floats + at, stream->floatCount - at);
    whole = readCacheRecord(&reader, bones.size(), switches, &image);
    // Moves the shared position past this record, so the next agent pulled starts at its own.
    stream->floatsRead = at + reader.consumed();
  } else {
    FileFloatReader reader(stream->file);
    whole = readCacheRecord(&reader, bones.size(), switches, &image);
  }
  if (!whole) {
    stream->failed = 1;
    return;
  }
  applyImage(agent, bones, image, switches, true);
}

// Adds the record's size in bytes to one slot of the shared array, so the slot must hold its
// starting value beforehand. Without an array, or with an index outside it, nothing is added.
void sizeRecord(const HrdAgent& agent, const AgentCacheStream* stream) {
  MDoubleArray* sizes = sharedDoubleArray.get();
  if (sizes == nullptr || sharedDoubleIndex < 0 ||
      static_cast<unsigned>(sharedDoubleIndex) >= sizes->length())
    return;
  // Sizing also works with no stream published; the default switches then apply.
  const CacheRecordSwitches switches =
      stream != nullptr ? cacheRecordSwitches(*stream) : CacheRecordSwitches{};
  (*sizes)[static_cast<unsigned>(sharedDoubleIndex)] +=
      static_cast<double>(cacheRecordByteSize(agentCacheImage(agent), switches));
}

}  // namespace

// Lists a bone, then everything below it, then its next sibling. A root with children A and B,
// where A has a child C, gives root, A, C, B. The list is empty without a root.
std::vector<BoneNode*> bonesInRecordOrder(const AgentSkeleton& skeleton) {
  std::vector<BoneNode*> bones;
  if (!skeleton.root) return bones;
  // The budget caps the walk, so sibling or child links that form a loop cannot keep it going
  // forever.
  const size_t budget = skeletonVisitBudget(skeleton);
  bones.reserve(budget);
  std::vector<BoneNode*> pending{skeleton.root.get()};
  while (!pending.empty() && bones.size() < budget) {
    BoneNode* bone = pending.back();
    pending.pop_back();
    bones.push_back(bone);
    // The sibling is pushed before the child because the last one pushed is popped first. A
    // sibling of the root is not followed, since it lies outside this skeleton.
    if (bone->nextSibling != nullptr && bone != skeleton.root.get()) pending.push_back(bone->nextSibling);
    if (bone->firstChild != nullptr) pending.push_back(bone->firstChild);
  }
  return bones;
}

// One channel beyond the threshold in either direction is enough: 0.05 does not count, -0.07 does.
// Translations and degrees are measured against the same threshold.
bool hasAdditiveChannels(const BoneNode& bone) {
  for (float value : bone.additive)
    if (value > kAdditiveThreshold || value < -kAdditiveThreshold) return true;
  return false;
}

// Two switches come from the stream, but the scale channels follow the shared cacheScaleFlag,
// which must therefore have the same setting when a record is written and when it is read.
CacheRecordSwitches cacheRecordSwitches(const AgentCacheStream& stream) {
  CacheRecordSwitches switches;
  switches.agentScale = stream.cacheScale != 0;
  switches.boneTranslates = stream.cacheTrans != 0;
  switches.scaleChannels = cacheScaleFlag != 0;
  return switches;
}

AgentCacheImage agentCacheImage(const HrdAgent& agent) {
  AgentCacheImage image;
  clothOf(agent, &image);
  image.agentScale = agentScalePlug(agent).asFloat();
  transformValues(agent, &image);
  for (const BoneNode* bone : bonesInRecordOrder(agent.skeleton())) image.bones.push_back(cachedBone(*bone));
  return image;
}

// Lets the caller choose whether blocked bones keep their translations; records read from a stream
// always keep them.
void applyAgentCacheImage(HrdAgent& agent, const AgentCacheImage& image,
                          const CacheRecordSwitches& switches, bool keepBlockedTranslates) {
  applyImage(agent, bonesInRecordOrder(agent.skeleton()), image, switches, keepBlockedTranslates);
}

// Sizing wins over an open stream: while its flag is set, nothing is read or written. Otherwise
// `readMode` picks the direction.
void syncAgentCacheRecord(HrdAgent& agent) {
  AgentCacheStream* stream = agentCacheStream.get();
  if (cacheSizingFlag != 0) {
    sizeRecord(agent, stream);
  } else if (stream != nullptr && stream->file != nullptr) {
    if (stream->readMode != 0)
      readRecord(agent, stream);
    else
      writeRecord(agent, stream);
  }
}

}  // namespace throng
