#include "motion/ActionProxyNode.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>

#include <new>

namespace throng {
namespace {

// Long name, short name, type, default, settings: in creation order.
const AttrRow kRows[] = {
    {"enable", "enb", AttrType::Bool, 1, kChannelBox},  // the proxy takes part only when on
    {"active", "act", AttrType::Bool, 0, kArray},       // element j on: entry j is present
    {"playList", "play", AttrType::String, 0, kArray},  // element j: base name of entry j's action
};

MObject gAttributes[sizeof kRows / sizeof kRows[0]];

}  // namespace

const MTypeId HrdActionProxy::kTypeId(HrdActionProxy::kTypeIdValue);
const char* const HrdActionProxy::kTypeName = "HrdActionProxy";

HrdActionProxy::~HrdActionProxy() = default;

MStatus HrdActionProxy::compute(const MPlug&, MDataBlock&) {
  return MS::kSuccess;
}

void* HrdActionProxy::creator() {
  return new (std::nothrow) HrdActionProxy;
}

MStatus HrdActionProxy::initialize() {
  return createAttributes(kRows, gAttributes);
}

AttrTable HrdActionProxy::attributeTable() {
  return AttrTable(kRows);
}

ActionProxySettings readActionProxy(const MObject& proxy) {
  MFnDependencyNode fn(proxy);
  ActionProxySettings settings;
  settings.enabled = fn.findPlug("enable", false).asBool();
  const MPlug active = fn.findPlug("active", false);
  const MPlug playList = fn.findPlug("playList", false);
  for (unsigned j = 0; j < kMaxProxyEntries && active.elementByLogicalIndex(j).asBool(); ++j) {
    settings.playList.push_back(playList.elementByLogicalIndex(j).asString().asChar());
  }
  return settings;
}

}  // namespace throng
