#include "world/PostPlacementSteps.h"

#include "core/AgentCreationTemplate.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "core/NodeTypeIds.h"
#include "core/PlugValues.h"
#include "core/Random.h"
#include "core/SceneGraph.h"
#include "core/SceneLookups.h"
#include "motion/ChannelInterface.h"

#include <maya/MItDependencyNodes.h>
#include <maya/MObjectArray.h>
#include <maya/MPlug.h>

#include <algorithm>
#include <map>
#include <vector>

namespace throng {
namespace {

constexpr float kHostVariableDraw = 13.537f;

std::vector<MObject> placedNodesOfType(unsigned typeId, MFn::Type filter) {
  std::vector<MObject> nodes;
  for (MItDependencyNodes it(filter); !it.isDone(); it.next())
    if (hasTypeId(it.item(), typeId)) nodes.push_back(it.item());
  return nodes;
}

MPlug element(const MObject& node, const char* array, unsigned index) {
  const MPlug plug = namedPlug(node, array);
  return plug.isNull() ? MPlug() : plug.elementByLogicalIndex(index);
}

// The groups that are agent types: only their `tempTypeId` is a type number (every other group
// keeps its default 0, which would stand for the first type).
std::vector<MObject> agentTypeGroups() {
  std::vector<MObject> groups;
  for (const AgentTypeEntry& type : collectAgentTypes()) groups.push_back(type.group);
  return groups;
}

bool contains(const std::vector<MObject>& nodes, const MObject& node) {
  return std::find(nodes.begin(), nodes.end(), node) != nodes.end();
}

struct HostVariables {
  MStringArray names;
  std::vector<float> minimums, maximums;
};

HostVariables readHostVariables(const MObject& host) {
  HostVariables v;
  if (!hasAttribute(host, "avActive")) return v;
  for (unsigned j = 0;; ++j) {
    if (!element(host, "avActive", j).asBool()) break;
    const MString name = element(host, "avNames", j).asString();
    if (name.length() < 2) break;
    v.names.append(name);
    v.minimums.push_back(element(host, "avMin", j).asFloat());
    v.maximums.push_back(element(host, "avMax", j).asFloat());
  }
  return v;
}

}  // namespace

ChannelSender channelDataSender() {
  return [](const MObject& agent, ChannelData& request) {
    MailboxScope<ChannelData> scope(channelDataMailbox, &request);
    pullPlug(agent, "_ChannelDataMsg");
  };
}

void applyVariableHosts(const ChannelSender& send) {
  const std::vector<MObject> hosts = placedNodesOfType(kHrdVarHostTypeId, MFn::kDagNode);
  const std::vector<MObject> agents = placedNodesOfType(kHrdAgentTypeId, MFn::kLocator);
  const std::vector<MObject> typeGroups = agentTypeGroups();
  for (const MObject& host : hosts) {
    const HostVariables vars = readHostVariables(host);
    if (vars.names.length() == 0) continue;
    MObjectArray downstream;
    collectDownstreamNodes(host, &downstream);
    std::vector<short> typeIds, placeIds;
    for (unsigned i = 0; i < downstream.length(); ++i) {
      if (contains(typeGroups, downstream[i])) typeIds.push_back(plugShort(downstream[i], "tempTypeId"));
      if (hasTypeId(downstream[i], kHrdPlaceTypeId)) placeIds.push_back(plugShort(downstream[i], "placeId"));
    }
    if (typeIds.empty() && placeIds.empty()) continue;
    for (size_t a = 0; a < agents.size(); ++a) {
      const short tid = plugShort(agents[a], "tempTypeId");
      const short plid = plugShort(agents[a], "placeId");
      const bool reached = std::find(typeIds.begin(), typeIds.end(), tid) != typeIds.end() ||
                           std::find(placeIds.begin(), placeIds.end(), plid) != placeIds.end();
      if (!reached) continue;
      agentCreationTemplate.variableNames = vars.names;
      agentCreationTemplate.variableValues.clear();
      for (unsigned k = 0; k < vars.names.length(); ++k) {
        float low = vars.minimums[k], high = vars.maximums[k];
        const std::uint32_t seed = static_cast<std::uint32_t>(a + k);
        agentCreationTemplate.variableValues.push_back(seededRandomInRange(seed, kHostVariableDraw, &low, &high));
      }
      ChannelData request;
      request.code = kChannelPlacedVariables;
      send(agents[a], request);
    }
  }
}

void markCustomDataBones(const ChannelSender& send) {
  const MObject global = findGlobalNode();
  if (global.isNull() || !plugBool(global, "hookCustomData")) return;
  const std::vector<MObject> agents = placedNodesOfType(kHrdAgentTypeId, MFn::kLocator);
  const std::vector<MObject> groups = agentTypeGroups();

  struct TypeState {
    MObject firstAgent;
    bool marked = false;
  };
  std::map<short, TypeState> types;
  for (const MObject& agent : agents) {
    const short tid = plugShort(agent, "tempTypeId");
    auto found = types.find(tid);
    if (found == types.end()) {
      TypeState& state = types[tid];
      state.firstAgent = agent;
      MObject group;
      for (const MObject& g : groups)
        if (plugShort(g, "tempTypeId") == tid) {
          group = g;
          break;
        }
      const int names = group.isNull() ? 0 : plugShort(group, "cdNum");
      if (names <= 0) continue;
      ChannelData request;
      request.code = kChannelCustomCount;
      send(agent, request);
      if (request.intB == 0) continue;
      for (int i = 0; i < names; ++i) request.nameList.append(element(group, "cdNames", static_cast<unsigned>(i)).asString());
      request.code = kChannelMarkKeys;
      send(agent, request);
      state.marked = true;
      continue;
    }
    if (!found->second.marked) continue;
    ChannelData list;
    list.code = kChannelCollectKeys;
    send(found->second.firstAgent, list);
    ChannelData link;
    link.code = kChannelBorrowKeys;
    send(agent, link);
  }
}

}  // namespace throng
