#pragma once
/// A plug-in library loaded into the host, and what it registered.

#include <mayahost/Object.h>

#include <string>
#include <vector>

namespace mhost {

class PluginRecord : public Object {
 public:
  MFn::Type apiType() const override { return MFn::kPlugin; }
  bool isAlive() const override { return loaded; }

  std::string name;  ///< file name without folder and extension
  std::string path;
  std::string apiVersionText;  ///< the library's exported MApiVersion
  std::string vendor = "Unknown";
  std::string version = "Unknown";
  std::string requiredApi = "Any";
  void* handle = nullptr;          ///< dlopen handle (null for in-process test plug-ins)
  void* baseAddress = nullptr;     ///< where the library is mapped, to find its callbacks
  /// MFnPlugin::registerUI: run after the load (interactive or batch host) and before the unload.
  std::string uiCreationProc, uiDeletionProc, uiCreationBatchProc, uiDeletionBatchProc;
  bool loaded = true;

  std::vector<std::string> nodeTypes;  ///< registered node type names, in order
  std::vector<std::string> commands;   ///< registered command names, in order
  std::vector<std::string> contexts;   ///< registered context command names, in order
};

}  // namespace mhost
