#include "cache/CharacterCache.h"

#include "cache/AgentCacheFiles.h"
#include "cache/CacheLayout.h"
#include "core/FrameDriver.h"
#include "core/HostMath.h"
#include "core/Numeric.h"
#include "core/PlugValues.h"
#include "core/SceneLookups.h"

#include <win32crt/CrtConvert.h>

#include <maya/MAnimControl.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MPlug.h>
#include <maya/MTime.h>

#include <cmath>
#include <cstring>

namespace throng {

const char* const kCharCacheDamagedError = "io error: character cache cut short or damaged in ";
const char* const kCharIdRangeWarning = "May exceed the agent id range.";
const char* const kCharStartFrameWarning = "Out of range start frame.";
const char* const kCharEndFrameWarning = "Out of range end frame.";

namespace {

constexpr long long kCharHeaderBytes = 12;
constexpr float kCharMostFrame = 1.0e9f;

bool readCharCacheFloats(std::FILE* file, long long offset, size_t count, std::vector<float>* values) {
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return false;
  FileFloatReader reader(file);
  values->assign(count, 0.0f);
  for (float& value : *values)
    if (!reader.next(&value)) return false;
  return true;
}

// The joint's dynamic (user-added) attributes, in the host's attribute order.
std::vector<MObject> charJointDynamicAttributes(const MObject& joint) {
  std::vector<MObject> attributes;
  MFnDependencyNode fn(joint);
  for (unsigned i = 0; i < fn.attributeCount(); ++i) {
    const MObject attribute = fn.attribute(i);
    if (fn.attributeClass(attribute) == MFnDependencyNode::kLocalDynamicAttr) attributes.push_back(attribute);
  }
  return attributes;
}

bool charChildNameContains(const MObject& node, const char* mark) {
  return std::strstr(MFnDependencyNode(node).name().asChar(), mark) != nullptr;
}

void setCharJointPlug(const MObject& node, const char* name, double value) {
  MPlug plug = namedPlug(node, name);
  if (!plug.isNull()) plug.setValue(value);
}

}  // namespace

bool CharacterCacheFile::open(const std::string& path) {
  path_ = path;
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) return false;
  if (std::fseek(file_, 0, SEEK_END) == 0) size_ = std::ftell(file_);
  return true;
}

CharacterCacheFile::~CharacterCacheFile() {
  if (file_ != nullptr) std::fclose(file_);
}

bool CharacterCacheFile::damaged() {
  MGlobal::displayError((kCharCacheDamagedError + path_).c_str());
  return false;
}

bool CharacterCacheFile::readHeader() {
  std::vector<float> header;
  if (file_ == nullptr || size_ < kCharHeaderBytes || !readCharCacheFloats(file_, 0, 3, &header)) return damaged();
  // Frame numbers a frame index can be counted from.
  if (!(std::fabs(header[0]) < kCharMostFrame) || !(std::fabs(header[1]) < kCharMostFrame)) return damaged();
  start_ = header[0];
  end_ = header[1];
  // A frame holds at least the agent id and type, and the file at least one frame.
  if (!(header[2] >= 2.0f) || !(static_cast<double>(header[2]) * 4.0 <= static_cast<double>(size_ - kCharHeaderBytes)))
    return damaged();
  values_ = static_cast<int>(header[2]);
  return true;
}

bool CharacterCacheFile::readFrame(long long index, std::vector<float>* values) {
  const long long frameBytes = 4LL * values_;
  if (index < 0 || values_ <= 0 || index > (size_ - kCharHeaderBytes) / frameBytes - 1) return damaged();
  if (!readCharCacheFloats(file_, kCharHeaderBytes + index * frameBytes, static_cast<size_t>(values_), values))
    return damaged();
  return true;
}

void poseRigFromCharacterFrame(const MObject& group, const char* childMark, bool customOnDynamic,
                               const std::vector<float>& values) {
  // Joint blocks end before the frame's last value (the cloth tail).
  const size_t limit = values.empty() ? 0 : values.size() - 1;
  size_t at = 2;
  MFnDagNode fn(group);
  for (unsigned c = 0; c < fn.childCount(); ++c) {
    const MObject child = fn.child(c);
    if (!charChildNameContains(child, childMark)) continue;
    MItDag joints;
    joints.reset(child, MItDag::kDepthFirst, MFn::kJoint);
    for (; !joints.isDone(); joints.next()) {
      if (at + 10 > limit) return;
      const MObject joint = joints.currentItem();
      const float* block = &values[at];
      // A custom count the frame cannot hold ends the walk.
      const double counted = block[9];
      if (!(counted < static_cast<double>(limit - at - 10) + 1.0)) return;
      const size_t count = counted > 0.0 ? static_cast<size_t>(counted) : 0;
      double rotate[3] = {block[3] * kDegreesToRadians, block[4] * kDegreesToRadians, block[5] * kDegreesToRadians};
      if (!customOnDynamic) {
        const short order = plugShort(joint, "orgRotateOrder");
        if (order != 0) reorderRotation(order, 0, &rotate[0], &rotate[1], &rotate[2]);
      }
      const char* names[9] = {"tx", "ty", "tz", "rx", "ry", "rz", "sx", "sy", "sz"};
      for (int k = 0; k < 9; ++k) setCharJointPlug(joint, names[k], k >= 3 && k < 6 ? rotate[k - 3] : block[k]);
      if (customOnDynamic) {
        const std::vector<MObject> attributes = charJointDynamicAttributes(joint);
        for (size_t k = 0; k < count && k < attributes.size(); ++k)
          MPlug(joint, attributes[k]).setValue(block[10 + k]);
      }
      at += 10 + count;
    }
  }
}

void driveCharacterFromCache(int characterId, const MObject& global, const MObject& brain) {
  const std::string path = std::string(expandCachePath(namedPlug(global, "scFolder").asString()).asChar()) +
                           "/agent" + std::to_string(characterId) + ".mcc";
  CharacterCacheFile file;
  if (!file.open(path)) {
    MGlobal::displayWarning(kCharIdRangeWarning);
    return;
  }
  const int frame = static_cast<int>(MAnimControl::currentTime().as(MTime::uiUnit()));
  if (!file.readHeader()) return;
  const int start = static_cast<int>(file.start());
  if (frame < start) {
    MGlobal::displayWarning(kCharStartFrameWarning);
    return;
  }
  if (static_cast<int>(file.end()) < frame) {
    MGlobal::displayWarning(kCharEndFrameWarning);
    return;
  }
  std::vector<float> values;
  if (!file.readFrame(static_cast<long long>(frame) - start, &values)) return;
  const int type = crtToInt32(values[1]);
  const MObject group = findAgentGroupByTypeId(type);
  if (group.isNull()) return;
  namedPlug(brain, "agentTypeFeedback").setValue(static_cast<short>(type));
  if (plugBool(brain, "driveMidRig"))
    poseRigFromCharacterFrame(group, "MiddleRig", true, values);
  else
    poseRigFromCharacterFrame(group, "OriginalAgent", false, values);
}

namespace {

[[maybe_unused]] const bool kCharacterDriverInstalled = [] {
  setCharacterCacheDriver(driveCharacterFromCache);
  return true;
}();

}  // namespace

}  // namespace throng
