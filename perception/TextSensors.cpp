#include "perception/TextSensors.h"

#include "agent/SimulationContext.h"
#include "core/PlugValues.h"
#include "core/Random.h"
#include "core/Text.h"
#include "perception/SensorGeometry.h"
#include "perception/SensorRequests.h"
#include "perception/SensorSubstitution.h"

#include <cmath>
#include <cstdlib>

namespace throng {

namespace {

bool beginsWith(const std::string& text, const char* word) {
  return text.compare(0, std::string(word).size(), word) == 0;
}

MFloatPoint positionOf(const SimulationContext& context, size_t agent) {
  return entryOr(context.agentPositions, agent, MFloatPoint());
}

// The agent's displacement over its last step, as the agent answers channel code 6.
MFloatVector askVelocity(const MObject& agent) {
  ChannelData record;
  record.code = 6;
  record.index = 0;
  sendChannelData(agent, &record);
  if (record.floatListA.length() < 3) return MFloatVector();
  return MFloatVector(record.floatListA[0], record.floatListA[1], record.floatListA[2]);
}

// Channel request `code` with `name` to the agent: its valueA when it answers found.
void appendFoundValue(const MObject& agent, int32_t code, const std::string& name, std::vector<float>* values) {
  ChannelData record;
  record.code = code;
  record.name = name.c_str();
  sendChannelData(agent, &record);
  if (record.found) values->push_back(record.valueA);
}

// "av:NAME" (code 26) and "attr:BONE.KEY" (code 42): the second piece of the keyword cut at
// `separator` names what the agent is asked for.
void appendNamedAgentValue(const std::string& keyword, const char* separator, int32_t code,
                           const SimulationContext& context, size_t agent, std::vector<float>* values) {
  const std::vector<std::string> pieces = text::splitString(separator, keyword);
  if (pieces.size() < 2) return;
  appendFoundValue(entryOr(context.agentNodes, agent, MObject()), code, pieces[1], values);
}

// The per-neighbour sound keywords that compare positions, facings and frequencies.
enum class SoundValue { kDistance, kAzimuth, kElevation, kFacingAzimuth, kFacingElevation, kFrequency };

void appendSoundValues(SoundValue kind, const SimulationContext& context, size_t listener,
                       std::vector<float>* values) {
  const MFloatMatrix inverse = agentInverseFloatMatrix(context, listener);
  const MFloatPoint here = positionOf(context, listener);
  for (const int32_t k : heardNeighbours(context, listener)) {
    const size_t other = static_cast<size_t>(k);
    const MFloatPoint there = positionOf(context, other);
    switch (kind) {
      case SoundValue::kDistance: {
        const float dx = there.x - here.x, dy = there.y - here.y, dz = there.z - here.z;
        values->push_back(std::sqrt(dx * dx + dy * dy + dz * dz));
        break;
      }
      case SoundValue::kAzimuth:
        values->push_back(signedAzimuth(MFloatVector(pointInFrame(there, inverse))));
        break;
      case SoundValue::kElevation:
        values->push_back(signedElevation(MFloatVector(pointInFrame(there, inverse))));
        break;
      case SoundValue::kFacingAzimuth:
        values->push_back(
            signedAzimuth(directionInFrame(entryOr(context.agentDirections, other, MFloatVector()), inverse)));
        break;
      case SoundValue::kFacingElevation:
        values->push_back(
            signedElevation(directionInFrame(entryOr(context.agentDirections, other, MFloatVector()), inverse)));
        break;
      case SoundValue::kFrequency:
        values->push_back(static_cast<float>(entryOr(context.agentSoundFreqs, other, 0)));
        break;
    }
  }
}

// Per heard neighbour its velocity relative to the listener along `axis` of the listener's frame,
// positive while it closes in, per second. The velocities are asked of the agents.
void appendClosingSpeeds(int axis, const SimulationContext& context, size_t listener, std::vector<float>* values) {
  const std::vector<int32_t> heard = heardNeighbours(context, listener);
  if (heard.empty()) return;
  std::vector<MFloatVector> velocities;
  for (const int32_t k : heard) {
    velocities.push_back(askVelocity(entryOr(context.agentNodes, static_cast<size_t>(k), MObject())));
  }
  const MFloatMatrix inverse = agentInverseFloatMatrix(context, listener);
  const MFloatVector own =
      directionInFrame(askVelocity(entryOr(context.agentNodes, listener, MObject())), inverse);
  for (size_t i = 0; i < heard.size(); ++i) {
    const MFloatVector relative = directionInFrame(velocities[i], inverse) - own;
    const MFloatPoint p = pointInFrame(positionOf(context, static_cast<size_t>(heard[i])), inverse);
    const MFloatVector approach(-p.x, -p.y, -p.z);
    const float sign = approach * relative > 0.0f ? 1.0f : -1.0f;
    values->push_back(std::fabs(relative[static_cast<unsigned int>(axis)]) * sign * kFramesPerSecond);
  }
}

void evaluateSoundKeyword(const std::string& keyword, const SimulationContext& context, size_t agent,
                          std::vector<float>* values) {
  if (context.firstStepFrame) return;
  if (keyword == "sound.self.f") {
    values->push_back(static_cast<float>(entryOr(context.agentSoundFreqs, agent, 0)));
    return;
  }
  static const char* const kClosing[] = {"sound.spx", "sound.spy", "sound.spz"};
  for (int axis = 0; axis < 3; ++axis) {
    if (keyword == kClosing[axis]) {
      appendClosingSpeeds(axis, context, agent, values);
      return;
    }
  }
  if (entryOr(context.agentMuteSound, agent, 0) == 1) return;
  static const struct {
    const char* word;
    SoundValue kind;
  } kWords[] = {{"sound.d", SoundValue::kDistance},         {"sound.x", SoundValue::kAzimuth},
                {"sound.y", SoundValue::kElevation},        {"sound.ox", SoundValue::kFacingAzimuth},
                {"sound.oy", SoundValue::kFacingElevation}, {"sound.f", SoundValue::kFrequency}};
  for (const auto& w : kWords) {
    if (keyword == w.word) {
      appendSoundValues(w.kind, context, agent, values);
      return;
    }
  }
}

void evaluateIdKeyword(const std::string& keyword, const SimulationContext& context, size_t agent,
                       std::vector<float>* values) {
  static const struct {
    const char* word;
    const char* attribute;
  } kIds[] = {{"id.agent", "agentId"}, {"id.type", "tempTypeId"}, {"id.place", "placeId"},
              {"id.inPlace", "placeAgentId"}};
  for (const auto& id : kIds) {
    if (keyword == id.word) {
      values->push_back(static_cast<float>(plugInt(entryOr(context.agentNodes, agent, MObject()), id.attribute)));
      return;
    }
  }
}

// Keywords of the language that need compiled decision state: known, but worth nothing here.
bool isCompiledOnlyKeyword(const std::string& k) {
  for (const char* beginning : {"vision", "road[", "road.", "rroad[", "rroad.", "lean.", "actionGroup", "traffic.",
                                "traffic[", "geo.", "bound[", "spot[", "zone[", "zone.", "master.", "ftp.", "field",
                                "fluid"}) {
    if (beginsWith(k, beginning)) return true;
  }
  if (k.find("ground") != std::string::npos) return true;
  for (const char* word : {"tx", "ty", "tz", "rx", "ry", "rz", "bound.in", "spot.x", "spot.y", "spot.d", "wind.ox",
                           "wind.oy", "wind.a"}) {
    if (k == word) return true;
  }
  return false;
}

void evaluateNoiseKeyword(const std::string& keyword, size_t agent, std::vector<float>* values) {
  const uint32_t seed = static_cast<uint32_t>(agent);
  if (keyword == "noise.id") {
    values->push_back(seededRandom(seed, 11.71f, false));
    return;
  }
  if (!beginsWith(keyword, "noise.id(")) return;
  // The text between the first "(" and the next "(" or the end, its last character (the closing
  // parenthesis) dropped.
  const size_t open = keyword.find('(');
  const size_t next = keyword.find('(', open + 1);
  const std::string part = keyword.substr(open + 1, next == std::string::npos ? std::string::npos : next - open - 1);
  if (part.size() < 2) return;
  const float v = static_cast<float>(std::atof(part.substr(0, part.size() - 1).c_str()));
  values->push_back(seededRandom(seed, v + 11.71f, false));
}

}  // namespace

void evaluateSensorKeyword(const std::string& keyword, const SimulationContext& context, size_t agent,
                           std::vector<float>* values) {
  if (keyword == "dynamics") {
    values->push_back(entryOr(context.agentDynamic, agent, 0) == 1 ? kSensorTrue : 0.0f);
  } else if (beginsWith(keyword, "sound")) {
    evaluateSoundKeyword(keyword, context, agent, values);
  } else if (beginsWith(keyword, "av:")) {
    appendNamedAgentValue(keyword, "v:", 26, context, agent, values);
  } else if (beginsWith(keyword, "attr:")) {
    appendNamedAgentValue(keyword, "tr:", 42, context, agent, values);
  } else if (beginsWith(keyword, "id.")) {
    evaluateIdKeyword(keyword, context, agent, values);
  } else if (isCompiledOnlyKeyword(keyword)) {
    return;
  } else if (beginsWith(keyword, "noise")) {
    evaluateNoiseKeyword(keyword, agent, values);
  }
}

std::string substituteSensorValues(const std::string& text, const MObject& agentNode,
                                   const SimulationContext& context, size_t agent) {
  return substituteParts(text, [&](const std::string& inner) -> float {
    if (beginsWith(inner, "bv:")) {
      const std::vector<std::string> pieces = text::splitString(":", inner);
      if (pieces.size() < 2) return 0.0f;
      std::vector<float> found;
      appendFoundValue(agentNode, 25, pieces[1], &found);
      return found.empty() ? 0.0f : found[0];
    }
    std::vector<float> values;
    evaluateSensorKeyword(inner, context, agent, &values);
    return substitutedValue(values);
  });
}

}  // namespace throng
