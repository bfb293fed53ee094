/*
 * Runs a scene node that throws rigid boxes into the physics world, records them to a cache and
 * plays them back. Work starts when a message plug is pulled: compute picks the action, and
 * streams and result arrays travel through mailboxes. Two states live side by side: the runtime
 * with the live bodies and their per-slot arrays, and the playback with the record last read from
 * a cache. Drawing prefers the playback, while cache writing prefers the runtime. Reset empties
 * both, and the bodies must be released before the physics world goes.
 */
#include "physics/RigidBodyEmitter.h"

#include "agent/AgentRecords.h"
#include "core/GlDraw.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "core/NodeMatrices.h"
#include "core/NodeTypeIds.h"
#include "core/SceneGraph.h"
#include "physics/ActorTag.h"
#include "physics/EmitterContacts.h"
#include "physics/PhysicsManager.h"

#include <PxPhysicsAPI.h>
#include <maya/MDataBlock.h>
#include <maya/MDoubleArray.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MObjectArray.h>
#include <maya/MPlug.h>
#include <maya/MTransformationMatrix.h>
#include <win32crt/CrtRandom.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace throng {
namespace {

using T = AttrType;
using physx::PxRigidDynamic;
using physx::PxVec3;

// Message attributes are triggers rather than settings, so they are hidden and not stored.
constexpr unsigned kEmitterMessage = kHidden | kNotStored;

// Each value indexes both the row table and the attribute array, so the order here must match
// kEmitterRows line for line. The message rows must stay last, from kEmitMsg to the end, because
// initialize treats that tail as the outputs.
enum EmitterRow : int {
  kEmitterId,
  kDisplayMode,
  kPrimitiveType,
  kEmitterTypeRow,
  kContactEventRow,
  kRate,
  kFrameSpeed,
  kSpeedRandom,
  kRotateSpeedX,
  kRotateSpeedY,
  kRotateSpeedZ,
  kBoxX,
  kBoxY,
  kBoxZ,
  kSphereRadius,
  kBombLife,
  kBombRadius,
  kBombForce,
  kLearnFrom,
  kActive,
  kActionName,
  kBoneName,
  kAgentTypeId,
  kStartFrame,
  kEndFrame,
  kEmitDirX,
  kEmitDirY,
  kEmitDirZ,
  kRandDir,
  kEntryMsg,
  kEmitMsg,
  kWriteCacheMsg,
  kReadCacheMsg,
  kResetMsg,
  kFetchDataMsg,
  kGetBombInfo,
  kEmitterRowCount
};

// A row gives long name, short name, type, default and flags, then limits or enum fields where
// they apply. For example, boxX defaults to 1.0 and has a lower limit of 0.01.
const AttrRow kEmitterRows[] = {
    {"emitterID", "eid", T::Short, 0, kChannelBox | kMin | kMax, 0, 999},
    {"displayMode", "dispm", T::Enum, 0, kChannelBox, 0, 0, "normal:plain"},
    {"primitiveType", "primType", T::Enum, 0, kChannelBox, 0, 0, "box:shere:mesh"},
    {"emitterType", "etType", T::Enum, 0, kChannelBox, 0, 0, "plane:omni:agentAction:missile"},
    {"contactEvent", "cevent", T::Enum, 0, kChannelBox, 0, 0, "dynamics:hold:ignore:delete:bomb"},
    {"rate", "rate", T::Int, 1, kKeyable},
    {"frameSpeed", "fspeed", T::Float, 1.0, kKeyable},
    {"speedRandom", "speedr", T::Float, 0, kKeyable},
    {"rotateSpeedX", "rospx", T::Float, 0, kKeyable},
    {"rotateSpeedY", "rospy", T::Float, 0, kKeyable},
    {"rotateSpeedZ", "rospz", T::Float, 0, kKeyable},
    {"boxX", "bxx", T::Float, 1.0, kKeyable | kMin, 0.01},
    {"boxY", "bxy", T::Float, 1.0, kKeyable | kMin, 0.01},
    {"boxZ", "bxz", T::Float, 1.0, kKeyable | kMin, 0.01},
    {"sphereRadius", "sphr", T::Float, 0, kKeyable},
    {"bombLife", "blife", T::Short, 2, kKeyable},
    {"bombRadius", "brad", T::Float, 2.0, kKeyable},
    {"bombForce", "bforce", T::Float, 100.0, kKeyable},
    {"learnFrom", "learn", T::Bool, 0, kNotStored},
    {"active", "actv", T::Short, 2, kMin, 1},
    {"actionName", "actN", T::String, 0, kArray},
    {"boneName", "boneN", T::String, 0, kArray},
    {"agentTypeId", "aid", T::Short, 0, kArray},
    {"startFrame", "start", T::Float, 0, kArray},
    {"endFrame", "end", T::Float, 0, kArray},
    {"emitDirX", "edirX", T::Float, 0, kArray},
    {"emitDirY", "edirY", T::Float, 0, kArray},
    {"emitDirZ", "edirZ", T::Float, 1.0, kArray},
    {"randDir", "rdir", T::Float, 0, kArray},
    {"_EntryMsg", "em", T::Bool, 0, kEmitterMessage},
    {"_EmitMsg", "emit", T::Bool, 0, kEmitterMessage},
    {"_WriteCacheMsg", "ocache", T::Bool, 0, kEmitterMessage},
    {"_ReadCacheMsg", "icache", T::Bool, 0, kEmitterMessage},
    {"_ResetMsg", "reset", T::Bool, 0, kEmitterMessage},
    {"_FetchDataMsg", "fetch", T::Bool, 0, kEmitterMessage},
    {"_GetBombInfo", "bombinfo", T::Bool, 0, kEmitterMessage},
};
// This compares the counts; the order of the rows has to be kept by hand.
static_assert(sizeof kEmitterRows / sizeof kEmitterRows[0] == kEmitterRowCount, "one row per attribute");
static_assert(HrdRBDEmitter::kTypeIdValue == kHrdRBDEmitterTypeId, "the scene look-ups' id");

// Filled by initialize and indexed by EmitterRow; plugs cannot be looked up before that.
MObject gEmitterAttributes[kEmitterRowCount];

// Every emitter node that exists, so that the world's shutdown can take their bodies first.
std::vector<HrdRBDEmitter*>& liveEmitters() {
  // A function-local static exists from its first use, so the first node's constructor already
  // finds it.
  static std::vector<HrdRBDEmitter*> emitters;
  return emitters;
}

// Little-endian 32-bit floats, one at a time.
bool readEmitterFloat(std::FILE* file, float* value) {
  // Building the value by shifts gives the same result on any byte order. The top byte is widened
  // to unsigned first, because shifting it as an int could run into the sign bit. A short read
  // leaves `value` untouched.
  unsigned char bytes[4];
  if (std::fread(bytes, 1, 4, file) != 4) return false;
  const std::uint32_t bits = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
  std::memcpy(value, &bits, 4);
  return true;
}

// Stops at the first short write, so after a false result the file may end in a partial record.
bool writeEmitterFloats(std::FILE* file, const std::vector<float>& values) {
  for (float value : values) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    const unsigned char bytes[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                    static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
    if (std::fwrite(bytes, 1, 4, file) != 4) return false;
  }
  return true;
}

// A removed slot's record: fifteen of these.
constexpr float kRemovedSlotValue = 99999.0f;
// Three axes and a position make twelve floats, and three half extents bring it to fifteen.
constexpr size_t kSlotFloats = 15;

MPlug emitterPlug(const MObject& node, EmitterRow row) {
  return MFnDependencyNode(node).findPlug(gEmitterAttributes[row], false);
}

// Element `i` (logical index) of an array attribute; false when it has never been set.
bool arrayElement(const MObject& node, EmitterRow row, unsigned i, MPlug* element) {
  // Walks the existing elements by physical index, since asking for a logical index can create the
  // element. When none matches, `element` is left at the last one visited, so callers must test
  // the result first.
  MPlug array = emitterPlug(node, row);
  for (unsigned k = 0; k < array.numElements(); ++k) {
    *element = array.elementByPhysicalIndex(k);
    if (element->logicalIndex() == i) return true;
  }
  return false;
}

float elementOrDefault(const MObject& node, EmitterRow row, unsigned i, float otherwise) {
  MPlug element;
  return arrayElement(node, row, i, &element) ? element.asFloat() : otherwise;
}

// An element never set reads as an empty string, which ends the action list in emitFromAgentBones.
MString stringElement(const MObject& node, EmitterRow row, unsigned i) {
  MPlug element;
  return arrayElement(node, row, i, &element) ? element.asString() : MString();
}

// A start matrix and a unit direction of one body to emit.
struct EmissionPair {
  MMatrix matrix;
  PxVec3 direction;
};

// Host matrices act on row vectors: rows 0 to 2 are the axes and row 3 is the translation. The
// fourth column is dropped.
PxVec3 rowOf(const MMatrix& m, int row) {
  return PxVec3(static_cast<float>(m(row, 0)), static_cast<float>(m(row, 1)), static_cast<float>(m(row, 2)));
}

// Picks random start points on the node's local square from -1 to 1 in x and z, all heading along
// its world y axis. A count of zero or less adds nothing.
void emitFromPlane(const MObject& node, int count, std::vector<EmissionPair>* pairs) {
  MMatrix world;
  worldMatrixOf(node, &world);
  const PxVec3 direction = rowOf(world, 1).getNormalized();
  for (int i = 0; i < count; ++i) {
    // Maps a draw from 0 to 32767 onto -1 up to just below 1: 0 gives -1 and 16384 gives 0. The x
    // draw comes before the z draw, so swapping them changes the layout a given seed produces.
    const float x = static_cast<float>(crtRand()) / 32768.0f * 2.0f - 1.0f;
    const float z = static_cast<float>(crtRand()) / 32768.0f * 2.0f - 1.0f;
    const MPoint at = MPoint(x, 0.0, z) * world;
    EmissionPair pair{world, direction};
    // Only the translation is replaced, so the body keeps the node's orientation.
    pair.matrix(3, 0) = at.x;
    pair.matrix(3, 1) = at.y;
    pair.matrix(3, 2) = at.z;
    pairs->push_back(pair);
  }
}

// Asks the agents for the matrices of named bones during named actions, one request per entry of
// the array attributes, and turns the answers into start matrices and directions.
void emitFromAgentBones(const MObject& node, std::vector<EmissionPair>* pairs) {
  MObjectArray agents;
  for (MItDependencyNodes it(MFn::kLocator); !it.isDone(); it.next())
    if (hasTypeId(it.item(), kHrdAgentTypeId)) agents.append(it.item());
  for (unsigned i = 0;; ++i) {
    const MString action = stringElement(node, kActionName, i);
    // The first unset or empty action name ends the list, so entries after a gap are not reached.
    if (action.length() == 0) return;
    ChannelData request;
    request.code = 9;
    request.nameList.append(action);
    request.nameList.append(action);
    request.nameList.append(stringElement(node, kBoneName, i));
    request.valueA = std::trunc(elementOrDefault(node, kStartFrame, i, 0.0f));
    request.valueB = std::trunc(elementOrDefault(node, kEndFrame, i, 0.0f));
    const PxVec3 d(elementOrDefault(node, kEmitDirX, i, 0.0f), elementOrDefault(node, kEmitDirY, i, 0.0f),
                   elementOrDefault(node, kEmitDirZ, i, 1.0f));
    {
      // The request is posted for this block alone; every agent is pulled inside it, and the
      // answers are read after it closes.
      MailboxScope<ChannelData> scope(channelDataMailbox, &request);
      for (unsigned a = 0; a < agents.length(); ++a) pullPlug(agents[a], "_ChannelDataMsg");
    }
    // Element 0 of the answers is the identity the record starts with.
    for (unsigned m = 1; m < request.resultMatrices.length(); ++m) {
      const MMatrix& bone = request.resultMatrices[m];
      // The direction is given in the bone's own axes. With the defaults (0, 0, 1) it is the
      // bone's z axis. A zero direction stays zero when normalized, so that body starts with no
      // linear velocity.
      const PxVec3 direction = rowOf(bone, 0) * d.x + rowOf(bone, 1) * d.y + rowOf(bone, 2) * d.z;
      pairs->push_back({bone, direction.getNormalized()});
    }
  }
}

// A new body at the rigid part of `matrix`, its box the matrix's scale, not yet in the scene.
PxRigidDynamic* createEmitterBody(physx::PxPhysics& physics, const MMatrix& matrix, float density, int contactEvent,
                                  bool missile) {
  // The scale is read out and then set to one, leaving a pure rotation and translation. A scaled
  // matrix would not convert to a valid quaternion.
  MTransformationMatrix transform(matrix);
  double scale[3] = {1.0, 1.0, 1.0};
  transform.getScale(scale, MSpace::kTransform);
  const double unit[3] = {1.0, 1.0, 1.0};
  transform.setScale(unit, MSpace::kTransform);
  const MMatrix rigid = transform.asMatrix();
  // PxMat33 takes columns, so passing the host's rows performs the transpose between the
  // row-vector and column-vector conventions.
  const physx::PxMat33 axes(rowOf(rigid, 0), rowOf(rigid, 1), rowOf(rigid, 2));
  const physx::PxTransform pose(rowOf(rigid, 3), physx::PxQuat(axes).getNormalized());
  PxRigidDynamic* body = physics.createRigidDynamic(pose);
  if (body == nullptr) return nullptr;
  physx::PxMaterial* material = physics.createMaterial(0.5f, 0.5f, 0.1f);
  // PhysX boxes are given by half extents: a scale of 2 becomes 1.
  const PxVec3 half(static_cast<float>(scale[0] * 0.5), static_cast<float>(scale[1] * 0.5),
                    static_cast<float>(scale[2] * 0.5));
  physx::PxShape* shape = material != nullptr ? body->createShape(physx::PxBoxGeometry(half), *material) : nullptr;
  // The shape holds its own reference to the material, so the one from creation is dropped here
  // whether or not the shape was made.
  if (material != nullptr) material->release();
  if (shape == nullptr) {
    body->release();
    return nullptr;
  }
  // Hold, delete and bomb share one filter word; dynamics and ignore get the other. This differs
  // from the group set in emit, where ignore goes with the first three.
  const bool queryOnly = contactEvent == kContactHold || contactEvent == kContactDelete || contactEvent == kContactBomb;
  shape->setQueryFilterData(physx::PxFilterData(queryOnly ? 2 : 1, 0, 0, 0));
  // Mass comes from the attached shape's volume, so this must follow createShape. At density 1 a 2
  // by 1 by 1 box weighs 2.
  physx::PxRigidBodyExt::updateMassAndInertia(*body, density);
  // A kinematic body follows the targets it is given and does not answer to forces or gravity.
  if (missile) body->setRigidDynamicFlag(physx::PxRigidDynamicFlag::eKINEMATIC, true);
  return body;
}

// Null while there is no physics manager, which makes emit do nothing.
physx::PxScene* worldScene() {
  PhysicsManager* manager = getPhysicsManager();
  return manager != nullptr ? manager->scene() : nullptr;
}

// Without a posted array the values are dropped.
void appendTo(MDoubleArray* out, const std::vector<double>& values) {
  if (out == nullptr) return;
  for (double v : values) out->append(v);
}

// The square for plane and missile emitters spans -1 to 1 in x and z, the area emitFromPlane draws
// from, and its arrow shows the y direction. Other types get rings.
void drawIcon(int type) {
  if (type == kEmitterPlane || type == kEmitterMissile) {
    glBegin(GL_LINE_LOOP);
    glVertex3f(1.0f, 0.0f, 1.0f);
    glVertex3f(1.0f, 0.0f, -1.0f);
    glVertex3f(-1.0f, 0.0f, -1.0f);
    glVertex3f(-1.0f, 0.0f, 1.0f);
    glEnd();
    const float tips[4][3] = {{0.05f, 0.4f, 0.0f}, {0.0f, 0.4f, 0.05f}, {-0.05f, 0.4f, 0.0f}, {0.0f, 0.4f, -0.05f}};
    glBegin(GL_LINES);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 0.5f, 0.0f);
    for (const auto& tip : tips) {
      glVertex3f(0.0f, 0.5f, 0.0f);
      glVertex3fv(tip);
    }
    glEnd();
  } else {
    drawThreeRings(1.0f);
  }
}

}  // namespace

// Releases a body together with the tags its shapes own. PhysX does not free userData, so the tags
// have to be deleted before the body goes. Null is accepted, as are shapes without a tag.
void releaseEmitterBody(PxRigidDynamic* body) {
  if (body == nullptr) return;
  const physx::PxU32 count = body->getNbShapes();
  std::vector<physx::PxShape*> shapes(count);
  if (count > 0) body->getShapes(shapes.data(), count);
  for (physx::PxShape* shape : shapes) {
    if (shape == nullptr) continue;
    delete static_cast<ActorTag*>(shape->userData);
    shape->userData = nullptr;
  }
  body->release();
}

const MTypeId HrdRBDEmitter::kTypeId(HrdRBDEmitter::kTypeIdValue);
const char* const HrdRBDEmitter::kTypeName = "HrdRBDEmitter";

HrdRBDEmitter::HrdRBDEmitter() {
  liveEmitters().push_back(this);
}

// Leaves the live list before the bodies go, so releaseAllEmitterBodies cannot reach a destroyed
// node.
HrdRBDEmitter::~HrdRBDEmitter() {
  auto& live = liveEmitters();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  for (PxRigidDynamic* body : runtime_.bodies) releaseEmitterBody(body);
}

// Empties the nodes but keeps them listed, so they can emit again into a later world.
void releaseAllEmitterBodies() {
  for (HrdRBDEmitter* emitter : liveEmitters()) emitter->reset();
}

void* HrdRBDEmitter::creator() {
  // A failed allocation gives null instead of throwing into the host.
  return new (std::nothrow) HrdRBDEmitter;
}

MStatus HrdRBDEmitter::initialize() {
  MStatus status = createAttributes(kEmitterRows, gEmitterAttributes);
  if (!status) return status;
  // The entry message affects the tail of the table from kEmitMsg on: rows 30 to 35, six outputs.
  return declareAffects(gEmitterAttributes[kEntryMsg], gEmitterAttributes + kEmitMsg, kEmitterRowCount - kEmitMsg);
}

AttrTable HrdRBDEmitter::attributeTable() {
  return AttrTable(kEmitterRows);
}

// Treats a pull as a command and leaves the data block alone. Success is returned for any plug; a
// failed cache read is reported through the stream's readFailed instead.
MStatus HrdRBDEmitter::compute(const MPlug& plug, MDataBlock&) {
  if (plug == gEmitterAttributes[kEmitMsg]) {
    emit();
  } else if (plug == gEmitterAttributes[kResetMsg]) {
    reset();
  } else if (plug == gEmitterAttributes[kWriteCacheMsg]) {
    if (EmitterCacheStream* stream = emitterCacheStream.get()) writeCache(stream->file);
  } else if (plug == gEmitterAttributes[kReadCacheMsg]) {
    if (EmitterCacheStream* stream = emitterCacheStream.get()) {
      if (!readCache(stream->file)) stream->readFailed = 1;
    }
  } else if (plug == gEmitterAttributes[kFetchDataMsg]) {
    std::vector<double> values;
    fetchData(&values);
    appendTo(emitterDoubleArray.get(), values);
  } else if (plug == gEmitterAttributes[kGetBombInfo]) {
    std::vector<double> values;
    bombInfo(&values);
    appendTo(emitterDoubleArray.get(), values);
  }
  return MS::kSuccess;
}

// Advances the bodies already out, then creates this call's new ones. Slots are appended and never
// reused here, so a body's index stays its identity in the cache.
void HrdRBDEmitter::emit() {
  const MObject node = thisMObject();
  physx::PxScene* scene = worldScene();
  if (scene == nullptr) return;
  const int contactEvent = emitterPlug(node, kContactEventRow).asShort();
  const int type = emitterPlug(node, kEmitterTypeRow).asShort();
  const bool missile = type == kEmitterMissile;
  // The contact step runs before new bodies are added, so it sees those from earlier calls.
  // Dynamics and ignore need no step.
  switch (contactEvent) {
    case kContactHold:
      runHoldStep(runtime_, *scene, missile);
      break;
    case kContactDelete:
      runDeleteStep(runtime_, *scene);
      break;
    case kContactBomb:
      runBombStep(runtime_, *scene, emitterPlug(node, kBombLife).asShort(), emitterPlug(node, kBombRadius).asFloat(),
                  emitterPlug(node, kBombForce).asFloat());
      break;
    default:
      break;
  }
  const PxVec3 spin(emitterPlug(node, kRotateSpeedX).asFloat(), emitterPlug(node, kRotateSpeedY).asFloat(),
                    emitterPlug(node, kRotateSpeedZ).asFloat());
  const float speedRandom = emitterPlug(node, kSpeedRandom).asFloat();
  const float frameSpeed = emitterPlug(node, kFrameSpeed).asFloat();
  const int rate = emitterPlug(node, kRate).asInt();

  std::vector<EmissionPair> pairs;
  if (type == kEmitterPlane) {
    emitFromPlane(node, rate, &pairs);
  } else if (type == kEmitterAgentAction) {
    emitFromAgentBones(node, &pairs);
  } else if (missile) {
    // Existing missiles are steered first; those created below get their first guidance on the
    // next emit.
    guideMissiles(runtime_, *scene, frameSpeed);
    emitFromPlane(node, rate, &pairs);
  }
  // Reached with no pairs when the rate is zero, no agent answers or the type has no branch above.
  if (pairs.empty()) return;

  const double box[3] = {emitterPlug(node, kBoxX).asFloat(), emitterPlug(node, kBoxY).asFloat(),
                         emitterPlug(node, kBoxZ).asFloat()};
  for (const EmissionPair& pair : pairs) {
    // Drawn before the body is created, so each pair uses up one number even if creation fails,
    // and later pairs keep their speeds.
    const int r = crtRand();
    MTransformationMatrix sized(pair.matrix);
    // The box size replaces the matrix's scale. Scaling a plane emitter therefore spreads the
    // start points without enlarging the bodies.
    sized.setScale(box, MSpace::kTransform);
    PxRigidDynamic* body = createEmitterBody(scene->getPhysics(), sized.asMatrix(), 1.0f, contactEvent, missile);
    if (body == nullptr) continue;
    auto* tag = new ActorTag;
    tag->node = node;
    tag->name = kEmittedBodyTagName;
    // With speedRandom 4 and frameSpeed 1, a draw of 16384 gives 0.5 * 4 + 1 = 3.
    const float speed = static_cast<float>(r) / 32768.0f * speedRandom + frameSpeed;
    body->setLinearVelocity(pair.direction * speed, true);
    body->setAngularVelocity(spin, true);
    physx::PxShape* shape = nullptr;
    body->getShapes(&shape, 1);
    // The shape owns the tag from here on, and releaseEmitterBody deletes it. It is attached
    // before the actor enters the scene.
    shape->userData = tag;
    scene->addActor(*body);
    if (contactEvent != kContactDynamics) physx::PxSetGroup(*body, 2);
    // These arrays are parallel, one entry per slot. An entry missing from one of them would shift
    // every later slot.
    runtime_.bodies.push_back(body);
    runtime_.bodyAlive.push_back(1);
    runtime_.stuck.push_back(0);
    runtime_.attached.push_back(0);
    runtime_.touchedActors.emplace_back();
    runtime_.missileTargets.emplace_back();
  }
}

void HrdRBDEmitter::reset() {
  playback_.clear();
  // The runtime holds plain pointers, so the bodies must be released before it is replaced by an
  // empty one.
  for (PxRigidDynamic* body : runtime_.bodies) releaseEmitterBody(body);
  runtime_ = EmitterRuntime();
}

bool HrdRBDEmitter::writeCache(std::FILE* file) const {
  if (file == nullptr) return false;
  // Played from the cache, the emitter holds no bodies of its own: it writes the record it read,
  // so that caching a played frame again keeps its bodies.
  if (runtime_.slotCount() == 0 && !playback_.cachedPresent.empty()) return writePlaybackCache(file);
  const size_t n = runtime_.slotCount();
  // The record is the slot count, a reserved value when the count is not zero, then fifteen floats
  // a slot. Two slots make 32 floats; an empty emitter writes a single 0.
  std::vector<float> values{static_cast<float>(n)};
  if (n > 0) values.push_back(0.0f);
  for (size_t i = 0; i < n; ++i) {
    const PxRigidDynamic* body = runtime_.bodies[i];
    if (runtime_.bodyAlive[i] == 0 || body == nullptr) {
      // A removed slot still takes its full place, so later slots keep their index from frame to
      // frame.
      values.insert(values.end(), kSlotFloats, kRemovedSlotValue);
      continue;
    }
    const physx::PxTransform pose = body->getGlobalPose();
    const physx::PxMat33 axes(pose.q);
    // The rotation's columns are written one after another, which makes them the rows of a host
    // matrix when read back.
    for (const PxVec3& v : {axes.column0, axes.column1, axes.column2, pose.p}) values.insert(values.end(), {v.x, v.y, v.z});
    physx::PxShape* shape = nullptr;
    physx::PxBoxGeometry geometry;
    body->getShapes(&shape, 1);
    if (shape != nullptr) shape->getBoxGeometry(geometry);
    values.insert(values.end(), {geometry.halfExtents.x, geometry.halfExtents.y, geometry.halfExtents.z});
  }
  return writeEmitterFloats(file, values);
}

bool HrdRBDEmitter::writePlaybackCache(std::FILE* file) const {
  const size_t n = playback_.cachedPresent.size();
  // Same layout as the live record, with the reserved value carried through unchanged.
  std::vector<float> values{static_cast<float>(n), static_cast<float>(playback_.cacheReserved)};
  for (size_t i = 0; i < n; ++i) {
    // A slot whose matrix or extents are missing is written as removed rather than read past the
    // arrays.
    if (playback_.cachedPresent[i] == 0 || i >= playback_.cachedMatrices.size() ||
        3 * i + 2 >= playback_.cachedHalfExtents.size()) {
      values.insert(values.end(), kSlotFloats, kRemovedSlotValue);
      continue;
    }
    const MMatrix& m = playback_.cachedMatrices[i];
    for (unsigned row = 0; row < 4; ++row) {
      for (unsigned column = 0; column < 3; ++column) values.push_back(static_cast<float>(m(row, column)));
    }
    values.insert(values.end(), playback_.cachedHalfExtents.begin() + static_cast<std::ptrdiff_t>(3 * i),
                  playback_.cachedHalfExtents.begin() + static_cast<std::ptrdiff_t>(3 * i + 3));
  }
  return writeEmitterFloats(file, values);
}

// Old playback is dropped first, so a failed read leaves the emitter with no cached slots and
// lastReadGood false. A count of zero is a good, empty read.
bool HrdRBDEmitter::readCache(std::FILE* file) {
  playback_.clear();
  playback_.lastReadGood = false;
  if (file == nullptr) return false;
  // How many floats the file still holds bounds the count a damaged record may claim.
  long left = -1;
  const long here = std::ftell(file);
  if (here >= 0 && std::fseek(file, 0, SEEK_END) == 0) {
    const long end = std::ftell(file);
    // If the position cannot be restored, the record can no longer be found, so the read fails.
    if (std::fseek(file, here, SEEK_SET) != 0) return false;
    if (end >= here) left = (end - here) / 4;
  }
  float count = 0.0f;
  if (!readEmitterFloat(file, &count)) return false;
  // NaN or infinity must stop here, before the count is compared and converted to an integer.
  if (!std::isfinite(count)) return false;
  const double n = std::trunc(static_cast<double>(count));
  if (n <= 0.0) {
    playback_.lastReadGood = true;
    return true;
  }
  // The 2 stands for the count and the reserved value. With 32 floats left, two slots fit (30 of
  // 30) and three are refused (45). The test is skipped when the file's size could not be found.
  if (left >= 0 && n * kSlotFloats > static_cast<double>(left - 2)) return false;
  float reserved = 0.0f;
  if (!readEmitterFloat(file, &reserved)) return false;
  // Read into a local, so a file that ends midway leaves no half-filled playback behind.
  EmitterPlayback read;
  read.cacheReserved = static_cast<std::int16_t>(static_cast<int>(reserved));
  for (size_t s = 0; s < static_cast<size_t>(n); ++s) {
    float f[kSlotFloats];
    for (float& value : f)
      if (!readEmitterFloat(file, &value)) return false;
    // Two values suffice to tell: in a written slot they are components of a rotation axis,
    // between -1 and 1 and far from the marker.
    const bool removed = std::fabs(f[0] - kRemovedSlotValue) <= 0.01f && std::fabs(f[1] - kRemovedSlotValue) <= 0.01f;
    if (removed) {
      // The identity: a removed slot reports no position and no turn.
      read.cachedMatrices.emplace_back();
      read.cachedHalfExtents.insert(read.cachedHalfExtents.end(), {0.0f, 0.0f, 0.0f});
      read.cachedPresent.push_back(0);
      continue;
    }
    const double rows[4][4] = {{f[0], f[1], f[2], 0.0}, {f[3], f[4], f[5], 0.0}, {f[6], f[7], f[8], 0.0},
                               {f[9], f[10], f[11], 1.0}};
    read.cachedMatrices.emplace_back(rows);
    read.cachedHalfExtents.insert(read.cachedHalfExtents.end(), {f[12], f[13], f[14]});
    read.cachedPresent.push_back(1);
  }
  playback_ = std::move(read);
  // Set after the move, which overwrites the flag along with everything else.
  playback_.lastReadGood = true;
  return true;
}

// Answers the slot count, then six numbers a slot: position and x, y, z turn in degrees. Two slots
// give 13 numbers. It reports the playback, not live bodies.
void HrdRBDEmitter::fetchData(std::vector<double>* out) const {
  const size_t m = playback_.cachedPresent.size();
  out->push_back(static_cast<double>(m));
  for (size_t i = 0; i < m; ++i) {
    const MMatrix& matrix = playback_.cachedMatrices[i];
    out->insert(out->end(), {matrix(3, 0), matrix(3, 1), matrix(3, 2)});
    const MEulerRotation turn = MEulerRotation::decompose(matrix, MEulerRotation::kXYZ);
    // Radians to degrees: a turn of 1.5708 comes out as about 90.
    out->insert(out->end(), {turn.x * 57.2958, turn.y * 57.2958, turn.z * 57.2958});
  }
}

// Four numbers a bomb, centre then radius, with no leading count, so the reader divides the length
// by four.
void HrdRBDEmitter::bombInfo(std::vector<double>* out) const {
  for (size_t b = 0; b < runtime_.bombCount(); ++b) {
    out->insert(out->end(), {runtime_.bombPoints[b * 3], runtime_.bombPoints[b * 3 + 1], runtime_.bombPoints[b * 3 + 2],
                             runtime_.bombRadii[b]});
  }
}

void HrdRBDEmitter::draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
                         M3dView::DisplayStatus status) {
  const MObject node = thisMObject();
  const int type = emitterPlug(node, kEmitterTypeRow).asShort();
  const int mode = emitterPlug(node, kDisplayMode).asShort();
  setDrawColorFromIndex(drawColor_, emitterPlug(node, kEmitterId).asShort());
  const bool active = status == M3dView::kActive || status == M3dView::kLead;
  const float white[3] = {1.0f, 1.0f, 1.0f};
  const float* current = active ? white : drawColor_;
  const bool shaded = style == M3dView::kFlatShaded || style == M3dView::kGouraudShaded;

  view.beginGL();
  {
    // Both scopes close before endGL, so the saved state is restored while the view's context is
    // still current.
    GlAttributeScope attributes(kGlPrimitiveAttributes | GL_LINE_BIT);
    GlMatrixScope matrix;
    glDisable(GL_LIGHTING);
    glColor3fv(current);
    drawIcon(type);
    glColor3fv(current);
    // The icon was drawn in the node's space; bombs and boxes are stored in world space and need
    // the view matrix without the node's transform.
    if (loadWorldModelView(view, path)) {
      for (size_t b = 0; b < runtime_.bombCount(); ++b) {
        glPushMatrix();
        glTranslatef(runtime_.bombPoints[b * 3], runtime_.bombPoints[b * 3 + 1], runtime_.bombPoints[b * 3 + 2]);
        drawThreeRings(runtime_.bombRadii[b]);
        glPopMatrix();
      }
      glColor3fv(current);
      // Draws one pass over the boxes, solid or wire. A non-empty playback takes precedence and
      // the live bodies are then not drawn.
      const auto boxes = [&](bool solid) {
        if (!playback_.cachedPresent.empty()) {
          for (size_t i = 0; i < playback_.cachedPresent.size(); ++i) {
            if (playback_.cachedPresent[i] == 0) continue;
            glPushMatrix();
            float m[16];
            // Row-vector matrices stored by rows have the same memory layout as OpenGL's
            // column-major ones, so no transpose is needed.
            for (int r = 0; r < 4; ++r)
              for (int c = 0; c < 4; ++c) m[r * 4 + c] = static_cast<float>(playback_.cachedMatrices[i](r, c));
            glMultMatrixf(m);
            // Half extents scale a cube of size 2 to the full box: 0.5 gives an edge of 1.
            glScalef(playback_.cachedHalfExtents[i * 3], playback_.cachedHalfExtents[i * 3 + 1],
                     playback_.cachedHalfExtents[i * 3 + 2]);
            solid ? drawSolidCube(2.0f) : drawWireCube(2.0f);
            glPopMatrix();
          }
          return;
        }
        for (PxRigidDynamic* body : runtime_.bodies) {
          GlActor read;
          if (body == nullptr || !readGlActor(body, &read)) continue;
          solid ? drawActorBoxes(read) : drawActorWireBoxes(read);
        }
      };
      if (shaded) {
        // Mode 0 sets up a shaded material; otherwise the solid boxes keep the flat colour set
        // above.
        if (mode == 0) {
          beginShadedMaterial(drawColor_);
        }
        boxes(true);
        // Lighting goes off again so the white outline of a selected emitter is drawn unshaded
        // over the solid boxes.
        glDisable(GL_LIGHTING);
        if (active) {
          glColor3fv(white);
          boxes(false);
        }
      } else {
        boxes(false);
      }
    }
  }
  view.endGL();
}

}  // namespace throng
