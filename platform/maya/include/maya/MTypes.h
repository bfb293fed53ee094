#pragma once
/// Small shared host types.

#include <cstdint>

/// Identifier of a registered callback; removed with MMessage::removeCallback.
typedef uintptr_t MCallbackId;

/// Spaces of transform queries and additions.
class MSpace {
 public:
  enum Space { kInvalid = 0, kTransform = 1, kPreTransform = 2, kPostTransform = 3, kWorld = 4, kLast = 5 };
  static constexpr Space kObject = kPreTransform;
};

/// Version of the host interface this header set describes; a build selects it with MAYA_API_VERSION.
#ifndef MAYA_API_VERSION
#define MAYA_API_VERSION 201400
#endif

/// Marks what a plug-in library exports to the host (its entry points). On Linux the host finds
/// them by name, so they only need to stay visible when a build hides its symbols.
#ifndef PLUGIN_EXPORT
#define PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

/// The vendor text the host's example plug-ins give MFnPlugin.
#ifndef PLUGIN_COMPANY
#define PLUGIN_COMPANY "Autodesk"
#endif

