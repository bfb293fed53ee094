#pragma once
/// A plug-in's localizable strings. A plug-in registers each string (with its default text) from
/// the function it gives MFnPlugin::registerUIStrings, and reads it back by its id. This host has
/// one language, so a registered string keeps its default text.

#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringResourceId.h>

class MStringResource {
 public:
  /// The registered text of the id; its default text with kNotFound when it was never registered.
  static MString getString(const MStringResourceId& id, MStatus& status);
  /// Files the id's default text under its key; a key registered before keeps its text.
  static MStatus registerString(const MStringResourceId& id);
};
