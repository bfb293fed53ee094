#include <maya/MStringResource.h>

#include <map>
#include <mutex>
#include <string>

namespace {

// The strings plug-ins registered, keyed "pluginId:stringId".
struct Table {
  std::mutex mutex;
  std::map<std::string, std::string> texts;
};

Table& table() {
  static Table* t = new Table;
  return *t;
}

}  // namespace

MString MStringResource::getString(const MStringResourceId& id, MStatus& status) {
  if (id.isValid()) {
    std::lock_guard<std::mutex> lock(table().mutex);
    auto it = table().texts.find(id.key().str());
    if (it != table().texts.end()) {
      status = MS::kSuccess;
      return MString(it->second);
    }
  }
  status = MS::kNotFound;
  return id.defaultString();
}

MStatus MStringResource::registerString(const MStringResourceId& id) {
  if (!id.isValid()) return MS::kInvalidParameter;
  std::lock_guard<std::mutex> lock(table().mutex);
  table().texts.emplace(id.key().str(), id.defaultString().str());
  return MS::kSuccess;
}
