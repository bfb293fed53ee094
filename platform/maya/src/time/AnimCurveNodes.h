#pragma once
// The animation curve node types and their keys, shared by the curve function set and the time
// layer.

#include <maya/MFnAnimCurve.h>
#include <mayahost/Node.h>

#include <vector>

#include "CurveKeys.h"

namespace mhost {

/// The attributes of one curve type. Keys live in `keys` (keyTimeValue[i].keyTime/keyValue) and
/// the tangent arrays keyTanInType[i]/keyTanOutType[i], which share the logical index i, so that
/// scene files store them as plain attributes.
struct CurveAttrs {
  MFnAnimCurve::AnimCurveType type = MFnAnimCurve::kAnimCurveUnknown;
  Attribute* input = nullptr;
  Attribute* output = nullptr;
  Attribute* keys = nullptr;
  Attribute* keyTime = nullptr;
  Attribute* keyValue = nullptr;
  Attribute* inTangents = nullptr;
  Attribute* outTangents = nullptr;
};

/// The curve attributes of a node; null for a node that is not an animation curve.
const CurveAttrs* curveAttrsOf(const Node* node);
/// The node type name of a curve kind ("animCurveTL" …); empty for kinds this host does not make.
const char* curveTypeName(MFnAnimCurve::AnimCurveType type);
/// The node's keys sorted by time (times in ticks).
std::vector<CurveKey> readKeys(Node* node, const CurveAttrs& attrs);
/// Replaces the node's keys (already sorted) and makes the output dirty.
void writeKeys(Node* node, const CurveAttrs& attrs, const std::vector<CurveKey>& keys);

/// A time in ticks of 1/6000 second, and back in the current time unit.
double timeToTicks(const MTime& time);
MTime ticksToTime(double ticks);

}  // namespace mhost
