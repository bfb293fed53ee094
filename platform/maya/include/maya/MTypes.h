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

