#pragma once
/// Names one localizable string of a plug-in: the plug-in's id, the string's key and the text
/// used until something replaces it.

#include <maya/MString.h>

class MStringResourceId {
 public:
  MStringResourceId() = default;
  MStringResourceId(const MString& pluginId, const MString& stringId, const MString& defaultString)
      : pluginId_(pluginId), stringId_(stringId), default_(defaultString) {}

  /// "pluginId:stringId", the key the host files the string under.
  MString key() const { return pluginId_ + ":" + stringId_; }
  const MString& pluginId() const { return pluginId_; }
  const MString& stringId() const { return stringId_; }
  const MString& defaultString() const { return default_; }
  bool isValid() const { return pluginId_.length() > 0 && stringId_.length() > 0; }

 private:
  MString pluginId_;
  MString stringId_;
  MString default_;
};
