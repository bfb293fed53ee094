#pragma once
/// Reading a node's attribute by name where the attribute may be missing: set-up attributes are
/// dynamic, so a node made by hand or by an older set-up can lack some of them. A missing
/// attribute reads as the fallback (0 unless said otherwise), which is also what the host gives
/// for a plug that does not exist.

#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MString.h>

namespace throng {

/// The plug of the attribute `name` of `node`; a null plug when the node has none.
MPlug namedPlug(const MObject& node, const char* name);
/// True when `node` has an attribute called `name`.
bool hasAttribute(const MObject& node, const char* name);

float plugFloat(const MObject& node, const char* name, float fallback = 0.0f);
double plugDouble(const MObject& node, const char* name, double fallback = 0.0);
int plugInt(const MObject& node, const char* name, int fallback = 0);
short plugShort(const MObject& node, const char* name, short fallback = 0);
bool plugBool(const MObject& node, const char* name, bool fallback = false);
/// The text of a string attribute; empty when there is none.
MString plugString(const MObject& node, const char* name);
/// Element `index` (logical) of the boolean array attribute `name`; an element never set reads as
/// the attribute's default.
bool plugElementBool(const MObject& node, const char* name, unsigned int index, bool fallback = false);
/// The matrix held by a matrix attribute; the identity when there is none.
MMatrix plugMatrix(const MObject& node, const char* name);

}  // namespace throng
