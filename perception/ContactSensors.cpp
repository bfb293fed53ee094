#include "perception/ContactSensors.h"

#include "agent/SimulationContext.h"
#include "perception/SensorGatherBuffers.h"
#include "perception/SensorGeometry.h"

#include <algorithm>

namespace throng {

namespace {

constexpr float kNotHit = -1.0f;

bool muted(const SimulationContext& c, size_t agent) {
  return entryOr(c.agentMuteDynamic, agent, 0) == 1;
}

bool namedHit(const PerAgentLists<std::string>& names, const PerAgentLists<int32_t>& hits, size_t agent,
              const std::string& name) {
  const std::vector<std::string>* n = gatheredList(names, agent);
  const std::vector<int32_t>* h = gatheredList(hits, agent);
  if (!n || !h) return false;
  const size_t at = static_cast<size_t>(std::find(n->begin(), n->end(), name) - n->begin());
  return at < n->size() && at < h->size() && (*h)[at] == 1;
}

}  // namespace

void collisionChannel(ContactKind kind, const std::string& name, const SimulationContext& context,
                      const SensorGatherBuffers& gathered, size_t agent, SensorReading* reading) {
  if (muted(context, agent)) return;
  bool hit = false;
  switch (kind) {
    case ContactKind::kAny: {
      const int32_t* entry = gatheredEntry(gathered.collideAnyHits, agent);
      hit = entry && *entry == 1;
      break;
    }
    case ContactKind::kAt:
      hit = namedHit(gathered.collideAtNames, gathered.collideAtHits, agent, name);
      break;
    case ContactKind::kBy:
      hit = namedHit(gathered.collideByNames, gathered.collideByHits, agent, name);
      break;
  }
  if (hit) reading->values.push_back(kSensorTrue);
}

void emitterHitChannel(const SimulationContext& context, const SensorGatherBuffers& gathered, size_t agent,
                       SensorReading* reading) {
  if (muted(context, agent)) return;
  // Without a gathered answer there is nothing to tell.
  if (const int32_t* entry = gatheredEntry(gathered.rbdCollided, agent)) {
    reading->values.push_back(*entry != 0 ? kSensorTrue : kNotHit);
  }
}

void bombChannel(const SimulationContext& context, size_t agent, SensorReading* reading) {
  if (agent >= context.agentPositions.length()) return;
  const MFloatPoint& at = context.agentPositions[static_cast<unsigned int>(agent)];
  for (unsigned int b = 0; b < context.bombPositions.length(); ++b) {
    if (at.distanceTo(context.bombPositions[b]) < entryOr(context.bombValues, b, 0.0f)) {
      reading->values.push_back(kSensorTrue);
      return;
    }
  }
}

}  // namespace throng
