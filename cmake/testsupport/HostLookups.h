#pragma once
// Finding a test scene's nodes through the host API, for the tests of every folder that has a host.

#include <maya/MObject.h>
#include <maya/MSelectionList.h>

#include <string>

namespace throngtest {

/// The node of that name; null when there is none.
inline MObject named(const std::string& name) {
  MSelectionList list;
  MObject node;
  if (list.add(name.c_str())) list.getDependNode(0, node);
  return node;
}

}  // namespace throngtest
