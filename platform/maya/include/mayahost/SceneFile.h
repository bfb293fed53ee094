#pragma once
/// Scene files: the scene written as MEL text, opened by running that text in a new scene.
///
/// A file holds, in this order:
///  1. `currentUnit -l <linear> -a <angle> -t <time>;` with the scene's units (the values below
///     are written in them), then `requires` lines: the host version and every loaded plug-in
///     that owns a node type in the file, then `namespace -add ":<name>";` for every namespace
///     (parents first);
///  2. per node, in creation order (a DAG node waits for its parent and for the sibling before
///     it, so that a reopened scene has the children in their order): `createNode <type> -n
///     "<name>" [-p "<parent>"];`, then its dynamic attributes (`addAttr … "<node>";`, compound
///     parents before their children, children with `-p "<compound>"`; a numeric compound such
///     as double3 is followed by its children like any compound; not those the node added in
///     its postConstructor, which making it adds again), then its values (`setAttr`);
///  3. every connection between written nodes, in the order they were made (`connectAttr`);
///  4. the time where it differs from a new scene's: `playbackOptions -min A -max B;`,
///     `playbackOptions -ast A -aet B;`, `playbackOptions -by N;`, `currentTime T;`.
///
/// Which nodes: every node except the world and nodes marked do-not-write, and except nodes below
/// a do-not-write DAG node. The host's default nodes (time1, the startup cameras …) exist in
/// every new scene: they get no createNode line, only their dynamic attributes and the values
/// that differ from a new scene's.
///
/// Which values: storable attributes that no other attribute affects (outputs are computed
/// again), that no connection feeds, and whose stored value differs from the attribute's
/// default. Every element of a multi is written whole, so that elements come back even where
/// they hold defaults. Values are never computed for saving. Plug names use long attribute
/// names ("node.keyTimeValue[2].keyTime"); one number per leaf attribute:
///   setAttr "n.translateX" 1.5;                  numbers, enums (index), booleans (0 or 1)
///   setAttr "n.rotateX" 90;                      angles, distances and times in the file's units
///   setAttr "n.label" -type "string" "text";     strings (MEL escapes \" \\ \n \r \t)
///   setAttr "n.names" -type "stringArray" 2 "a" "b";
///   setAttr "n.values" -type "doubleArray" 3 1 2 3;      likewise "Int32Array", "floatArray"
///   setAttr "n.m" -type "matrix" 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1;
/// Other data (meshes, curves …) is written by the writer its layer adds (addSceneDataWriter).
///
/// addAttr carries the host's flags: -ln -sn [-nn] and -at <type> (bool byte char short short2
/// short3 long long2 long3 float float2 float3 double double2 double3 double4 doubleLinear
/// doubleAngle time enum compound message matrix fltMatrix) or -dt <type> (string stringArray
/// doubleArray Int32Array floatArray matrix pointArray vectorArray mesh lattice nurbsCurve
/// nurbsSurface …), then as they differ from addAttr's defaults: -m, -im false, -nc N, -dv,
/// -min, -max, -smn, -smx, -en "a:b=5:c", -k true, -h true, -s false, -r false, -w false,
/// -uac true, -p "<parent>"; the node's name last. Numbers of unit attributes are in the file's
/// units.

#include <maya/MStatus.h>
#include <mayahost/Value.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace mhost {

class Attribute;

/// The file the scene was last opened from, saved to or renamed to; "" for an untitled scene.
std::string sceneFileName();
/// Gives the scene a new file name without saving (file -rename).
void renameSceneFile(const std::string& path);

/// A new, untitled scene, with the host's new-scene messages (file -new).
void newSceneFile();

/// Saves the scene to `path` ("" saves to the current file name; an untitled scene then fails
/// with kInvalidParameter). Runs the save check (a false answer cancels: kFailure, nothing
/// written, *cancelled true), the before-save callbacks, the write, the after-save callbacks. The
/// file is written beside its final place and moved there whole, so a failed write leaves the
/// old file as it was. On success the scene takes the path as its file name.
MStatus saveSceneFile(const std::string& path, bool* cancelled = nullptr);

/// Opens a scene file: the file is read first (a file that cannot be read fails and changes
/// nothing); then, framed by the open messages, the scene is replaced by a new scene and the file
/// runs in it through the MEL interpreter, statement by statement. A statement that fails shows
/// its error with its line in the file, and the reading goes on with the next one; at the end a
/// warning says that errors occurred and data may have been lost, and the scene, which holds
/// everything the other statements made, stays untitled (so that a save cannot overwrite the
/// file with a part of it). The open still succeeds; *failedStatements tells how many failed.
/// Without failures the scene takes the path as its file name.
MStatus openSceneFile(const std::string& path, int* failedStatements = nullptr);

/// The scene as scene-file text (what a save writes; sends no message).
void writeSceneText(std::ostream& out);
std::string sceneText();

/// One top-level statement of MEL text: its text (comments kept, up to and including its ";")
/// and the line on which it starts (from 1).
struct MelStatement {
  std::string text;
  int line = 0;
};
/// Cuts MEL text into top-level statements at the ";" outside strings, comments, back quotes,
/// parentheses and braces (a braced block runs on to the next such ";"). Statements that hold
/// only comments and blanks are left out.
std::vector<MelStatement> splitMelStatements(const std::string& text);

/// Runs MEL text statement by statement in the current scene through the MEL runner; stops at
/// the first statement that fails, with an error naming `sourceName` and the statement's line.
MStatus runMelText(const std::string& text, const std::string& sourceName);
/// Runs MEL text statement by statement in the current scene with the MEL interpreter; a
/// statement that fails shows its error with its line in the text and the others still run.
/// Answers how many statements failed.
int runMelStatements(const std::string& text);

/// Writes the setAttr arguments of a data value that the writer does not know (meshes, curves …):
/// answers false for data it does not write, else sets `*arguments` to what follows the plug name,
/// such as `-type "mesh" …`.
using SceneDataWriter = std::function<bool(const Data& data, std::string* arguments)>;
/// Adds a writer for one MFnData type; a later one for the same type replaces it.
void addSceneDataWriter(int dataType, const SceneDataWriter& writer);

/// Text helpers shared with the host's MEL layer.
/// The text as a MEL string literal in double quotes (\" \\ \n \r \t escaped).
std::string melQuoted(const std::string& text);
/// The shortest decimal text that reads back as exactly `value`.
std::string formatDouble(double value);
/// MEL unit names (currentUnit): linear "mm" "cm" "m" "km" "in" "ft" "yd" "mi", angle "deg" "rad"
/// "min" "sec", time "film" "game" "pal" "ntsc" "show" "palf" "ntscf" "hour" "min" "sec"
/// "millisec". The name of an MDistance/MAngle/MTime unit (null when it has none), and the unit
/// of a name (0, the invalid unit, when none).
const char* linearUnitName(int unit);
const char* angleUnitName(int unit);
const char* timeUnitName(int unit);
int linearUnitFromName(const std::string& name);
int angleUnitFromName(const std::string& name);
int timeUnitFromName(const std::string& name);

}  // namespace mhost
