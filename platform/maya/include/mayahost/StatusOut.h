#pragma once
/// The optional status argument of the host classes' calls, set for callers that pass one.

#include <maya/MStatus.h>

inline void setStatus(MStatus* status, MStatus value) {
  if (status) *status = value;
}
