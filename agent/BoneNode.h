#pragma once
/// The skeleton every agent carries: a tree of BoneNode records copied once, when the agent is
/// constructed, from the joints of its type's original agent (agent/SkeletonBuild.h). From then
/// on playback, inverse kinematics, aim, physics, caches and drawing read and write these records
/// and never look at the original joints again.
///
/// AgentSkeleton is the agent-side part: the root bone, the bone table (every other bone, by bone
/// index) and the per-agent lists that the motion code keeps beside the bones (auto-IK bones, the
/// bone-matrix cache, the named IK goal offsets, the agent matrix stored at the end of a step).
/// It owns its bones; moving it moves them, copying is not allowed.

#include <maya/MMatrix.h>
#include <maya/MVector.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace throng {

/// Kinds of the pairs in BoneNode::aimLimits.
enum AimLimitKind : int {
  kAimLimitLeft = 0,   ///< `horizontalL` with `hlValue`
  kAimLimitRight = 1,  ///< `horizontalR` with `hrValue`
  kAimLimitUp = 2,     ///< `verticalU` with `vuValue`
  kAimLimitDown = 3,   ///< `verticalD` with `vdValue`
};

/// A list that most bones leave empty (custom value names, borrowed keys, aim limits): the size
/// of a pointer while empty, a vector of its own once filled. Reads of an empty one give an empty
/// vector; it compares equal to a vector of the same items.
template <typename T>
class RareList {
 public:
  RareList() = default;
  RareList(std::initializer_list<T> items) { assign(std::vector<T>(items)); }
  RareList(const RareList& other) { assign(other.items()); }
  RareList& operator=(const RareList& other) {
    if (this != &other) assign(other.items());
    return *this;
  }
  RareList& operator=(const std::vector<T>& items) {
    assign(items);
    return *this;
  }
  RareList& operator=(std::initializer_list<T> items) {
    assign(std::vector<T>(items));
    return *this;
  }

  /// The items; an empty vector shared by every empty list.
  const std::vector<T>& items() const { return items_ ? *items_ : none(); }
  bool empty() const { return !items_ || items_->empty(); }
  size_t size() const { return items_ ? items_->size() : 0; }
  const T& operator[](size_t i) const { return (*items_)[i]; }
  T& operator[](size_t i) { return (*items_)[i]; }
  typename std::vector<T>::const_iterator begin() const { return items().begin(); }
  typename std::vector<T>::const_iterator end() const { return items().end(); }
  void push_back(const T& item) { filled().push_back(item); }
  /// Empties the list and gives its storage back.
  void clear() { items_.reset(); }

  friend bool operator==(const RareList& a, const RareList& b) { return a.items() == b.items(); }
  friend bool operator==(const RareList& a, const std::vector<T>& b) { return a.items() == b; }
  friend bool operator==(const std::vector<T>& a, const RareList& b) { return a == b.items(); }
  friend bool operator!=(const RareList& a, const RareList& b) { return !(a == b); }

 private:
  static const std::vector<T>& none() {
    static const std::vector<T> empty;
    return empty;
  }
  std::vector<T>& filled() {
    if (!items_) items_ = std::make_unique<std::vector<T>>();
    return *items_;
  }
  void assign(const std::vector<T>& items) {
    if (items.empty()) {
      items_.reset();
    } else {
      filled() = items;
    }
  }

  std::unique_ptr<std::vector<T>> items_;
};

/// The values of a bone that every pose reads and writes, kept apart from the rest of the bone in
/// one cache line. They come from one pool (core/SlotPool.h), so that an agent's bones' values, and
/// those of agents made one after another, lie next to one another: the poses of a crowd read them
/// nearly in address order and touch nothing else of the bones.
struct alignas(64) BonePose {
  static void* operator new(size_t size);
  static void operator delete(void* pose, size_t size);

  float translate[3] = {0.0f, 0.0f, 0.0f};
  float rotate[3] = {0.0f, 0.0f, 0.0f};
  float scale[3] = {1.0f, 1.0f, 1.0f};
  unsigned char skipAnimation = 0;
  std::vector<float> customData;
};

/// One bone of an agent's skeleton. Angles of the rest, current, additive and shape rotations are
/// in degrees. The tree links are not owned: the agent's AgentSkeleton owns every bone.
///
/// Bones made with new come from a pool of their own, apart from the host's records: a crowd's
/// bones between them would spread each agent's host records over many more memory pages.
struct BoneNode {
  static void* operator new(size_t size);
  static void operator delete(void* bone, size_t size);

  BoneNode();
  ~BoneNode();
  BoneNode(const BoneNode&) = delete;
  BoneNode& operator=(const BoneNode&) = delete;

  /// The pose values; the members below name them as the bone's own.
  const std::unique_ptr<BonePose> pose;
  float (&translate)[3];  ///< pose of the current frame
  float (&rotate)[3];
  float (&scale)[3];
  unsigned char& skipAnimation;    ///< `skipAnim`
  std::vector<float>& customData;  ///< `customDataNum` values, 0 after a reset

  BoneNode* parent = nullptr;  ///< null for the root; filled by linkBoneParents
  BoneNode* firstChild = nullptr;
  BoneNode* nextSibling = nullptr;

  // Members are ordered by size so that the record has no holes: it is made for every bone of a
  // crowd.
  std::string name;  ///< unique within a skeleton
  double jointLocalRotation[3] = {0.0, 0.0, 0.0};  ///< of `jointLocalMatrix`, XYZ, radians

  /// Key owner: customDataNames name the custom values (channel code 39).
  RareList<std::string> customDataNames;
  /// The keys borrowed from the same bone of another agent of the type (channel code 41), copied,
  /// so that they outlive that agent.
  RareList<std::string> keySourceNames;
  /// Pairs (kind, value in degrees) of the limits that are switched on (AimLimitKind). Empty
  /// unless the agent type uses limits.
  RareList<float> aimLimits;

  float restTranslate[3] = {0.0f, 0.0f, 0.0f};  ///< from `orgTranslate`
  float restRotate[3] = {0.0f, 0.0f, 0.0f};     ///< from `orgRotate`
  float restScale[3] = {1.0f, 1.0f, 1.0f};      ///< `orgScale` times the bone scale factor

  float inverseScale[3] = {1.0f, 1.0f, 1.0f};  ///< reciprocal of the parent bone's scale
  float density = 1.0f;                        ///< from `density`
  /// Translate x, y, z and rotate x, y, z added on top of the pose (decisions, aim).
  float additive[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

  float shapeTranslate[3] = {0.0f, 0.0f, 0.0f};  ///< of the joint's "_dummyShape" child
  float shapeScale[3] = {1.0f, 1.0f, 1.0f};
  float shapeRotate[3] = {0.0f, 0.0f, 0.0f};
  float shapeScaleFactor[3] = {1.0f, 1.0f, 1.0f};  ///< applied after the shape scale

  float swingUp = 0.0f;  ///< physics joint limits
  float swingDown = 0.0f;
  float twistUp = 0.0f;
  float twistDown = 0.0f;

  /// 0 none; +-1, +-2, +-3 for x, y, z; negative when a positive rotation about that axis folds
  /// the limb. Preset from `ikAxis` (4, 5, 6 give -1, -2, -3); the IK fills in the rest.
  int32_t bendAxis = 0;
  int16_t rotateOrder = 0;       ///< from `orgRotateOrder`
  int16_t physicsJointType = 0;  ///< from `phyJointType`

  unsigned char customNamesAttached = 0;  ///< customDataNames are the bone's own
  unsigned char hasKeySource = 0;         ///< keySourceNames hold borrowed keys
  unsigned char fieldFeel = 0;
  unsigned char collideFeel = 0;  ///< always on for the root
  unsigned char collideCloth = 0;
  unsigned char footMap = 0;           ///< `genFootMap`
  unsigned char noDynamicSubtree = 0;  ///< `disableDynSubTree`
  unsigned char blockTranslate = 0;
  unsigned char physicsPosed = 0;  ///< set by physics, cleared by the resets
  unsigned char rigidBodyTarget = 0;
  unsigned char compoundRigidBody = 0;
  unsigned char endBoneDraw = 0;
};

/// An agent's bones and the lists the motion code keeps with them.
struct AgentSkeleton {
  AgentSkeleton() = default;
  AgentSkeleton(AgentSkeleton&&) noexcept = default;
  AgentSkeleton& operator=(AgentSkeleton&&) noexcept = default;
  AgentSkeleton(const AgentSkeleton&) = delete;
  AgentSkeleton& operator=(const AgentSkeleton&) = delete;

  /// Null for an agent built without a type (no skeleton at all).
  std::unique_ptr<BoneNode> root;
  /// Every bone but the root, by bone index. An entry is null for a joint that hangs below a
  /// non-joint node: it is counted but never becomes a bone.
  std::vector<std::unique_ptr<BoneNode>> bones;

  /// The bones below the root (the root excluded), null entries included.
  uint16_t boneCount() const { return static_cast<uint16_t>(bones.size()); }
  /// Bone `index` of the table; null when out of range or empty.
  BoneNode* bone(int index) const;
  /// The last bone of the table called `name` (the root is not searched); null when none.
  BoneNode* findBone(const std::string& name) const;

  /// Bones that terrain adaptation keeps on the ground, from `autoIKLv` > 0, with their
  /// `autoIKLv` and `autoIkUp` values.
  std::vector<std::string> autoIkNames;
  std::vector<int> autoIkLevels;
  std::vector<int> autoIkUp;

  /// World matrices of bones captured when an IK lock zone began, by bone name.
  std::vector<std::string> cachedMatrixNames;
  std::vector<MMatrix> cachedMatrices;

  /// Named IK goal offsets (channel requests): per name the set vector and the accumulated one.
  std::vector<std::string> namedVectorNames;
  std::vector<MVector> namedVectorSet;
  std::vector<MVector> namedVectorAdded;

  /// The agent's world matrix as it was stored at the end of its last step.
  MMatrix storedAgentMatrix;

  /// Locked bones by name with the world matrices they are held at; the drawing marks them.
  std::vector<std::string> lockedBoneNames;
  std::vector<MMatrix> lockedBoneMatrices;
};

/// Visits `root` and the bones below it depth first (a bone, then its first child's sub-tree,
/// then the next sibling's), at most `budget` bones, so that links forming a loop cannot hang a
/// walk. `visit(bone, fromParent, &forChildren)` gets what the bone's parent handed down (for
/// `root`: `rootValue`) and fills what its children get; it returns false to skip the children.
template <typename Value, typename Visit>
void forEachBoneDepthFirst(BoneNode* root, const Value& rootValue, size_t budget, Visit visit) {
  struct Step {
    BoneNode* bone;
    size_t handed;  // index into values
  };
  std::vector<Value> values{rootValue};
  std::vector<Step> stack{{root, 0}};
  while (!stack.empty() && budget > 0) {
    const Step step = stack.back();
    stack.pop_back();
    --budget;
    Value forChildren = values[step.handed];
    if (!visit(*step.bone, values[step.handed], &forChildren)) continue;
    values.push_back(forChildren);
    const size_t handed = values.size() - 1;
    const size_t first = stack.size();
    size_t children = 0;
    for (BoneNode* child = step.bone->firstChild; child != nullptr && children < budget;
         child = child->nextSibling, ++children) {
      stack.push_back({child, handed});
    }
    std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());
  }
}

/// Upper bound on the bones of a skeleton's tree: the table and the root.
inline size_t skeletonVisitBudget(const AgentSkeleton& skeleton) {
  return skeleton.bones.size() + 1;
}

/// Pose of every bone of the tree under (and including) `root` back to rest: current translate,
/// rotate and scale from the rest values, additive channels 0, physics posed off, custom data 0.
/// Does nothing for a null root.
void resetSkeletonPose(BoneNode* root);
/// The same for the bones below `bone` (not the bone itself).
void resetBoneSubtree(BoneNode* bone);
/// Rewrites the inverse parent scale of every bone below `bone` from its parent's current scale.
/// A zero scale component gives an inverse of 1 (no division by zero reaches the pose).
void propagateInverseScale(BoneNode* bone);

}  // namespace throng
