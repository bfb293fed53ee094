/*
 * Declares the settings node as data: one table of rows gives each attribute's names, type,
 * default, flags and limits, and the node's code only hands that table on. When the type is
 * registered, initialize turns the rows into class-level attributes and keeps their objects in a
 * parallel array. The node computes nothing, so its values are whatever was set, loaded or
 * connected. A setting is added by adding a row; renaming one breaks lookups by name and the
 * scenes that saved it.
 */
#include "core/GlobalNode.h"

#include <new>

namespace throng {
namespace {

// Short forms that keep each row on one line. Rows that give only names and type leave the
// remaining columns to the defaults of AttrRow; a switch that starts on states 1, as smpTrans
// does.
constexpr AttrType kBool = AttrType::Bool;
// A Maya short has 16 bits, so defaults and limits in these rows must stay within 32767; the 16384
// of collideDB fits.
constexpr AttrType kShort = AttrType::Short;
// Used where a value may outgrow a short, such as the agent numbers in placeAgent.
constexpr AttrType kInt = AttrType::Int;
constexpr AttrType kFloat = AttrType::Float;
// Each Float3 row comes straight after three Float rows with the same name plus X, Y and Z, as
// gravity follows gravityX, gravityY and gravityZ. Keep the parts ahead of the whole when moving
// or adding rows.
constexpr AttrType kFloat3 = AttrType::Float3;
// A text row has no use for a numeric default but still writes 0 in that column when flags follow,
// because the columns are positional: see footMapPath.
constexpr AttrType kString = AttrType::String;
// For rows that carry both flags, such as nextAgentType. Rows that stay visible, like solverRight,
// use kNotStored alone.
constexpr unsigned kHiddenNotStored = kHidden | kNotStored;
// The minimum is the column after the flags: collideDB has default 16384 and minimum 1024. A row
// with an upper limit adds kMax and one more column, so inertiaF reads as default 0, range 0 to 1.
// Visible rows with a limit, such as occSample, use kMin alone.
constexpr unsigned kHiddenMin = kHidden | kMin;

// Long name, short name, type, default, settings, minimum, maximum: in creation order.
const AttrRow kRows[] = {
    // Editor state.
    {"activeAgentName", "natn", kString},
    {"nextAgentType", "nat", kString, 0, kHiddenNotStored},
    {"startTranslateX", "srtx", kFloat, 0, kNotStored},
    {"startTranslateY", "srty", kFloat, 0, kNotStored},
    {"startTranslateZ", "srtz", kFloat, 0, kNotStored},
    {"startTranslate", "srt", kFloat3},
    {"startRotateX", "srrx", kFloat, 0, kNotStored},
    {"startRotateY", "srry", kFloat, 0, kNotStored},
    {"startRotateZ", "srrz", kFloat, 0, kNotStored},
    {"startRotate", "srr", kFloat3},
    {"smpTrans", "smpT", kBool, 1},
    {"nbAgentUseMem", "nbaum", kInt, 1500},
    {"selectionCallback", "selcb", kBool, 1, kNotStored},
    {"enableIDCM", "enidcm", kBool, 0, kHiddenNotStored},
    // Physics world, fields and placement physics.
    {"collideDB", "cldb", kShort, 16384, kHiddenMin, 1024},
    {"stepTime", "sptt", kFloat, 0.1, kHiddenMin, 0.01},
    {"substep", "subsp", kShort, 3, kHiddenMin, 1},
    {"inertiaF", "intaf", kFloat, 0, kHiddenMin | kMax, 0, 1},
    {"selfCollide", "sfcl", kBool, 0, kHidden},
    {"bkColSKind", "kindc", kBool, 0, kHidden},
    {"updKPShape", "upkps", kBool, 0, kHidden},
    {"maxSpeed", "mxspd", kFloat, 100, kHiddenMin, 1},
    {"gravityX", "gx", kFloat, 0},
    {"gravityY", "gy", kFloat, -9.81},
    {"gravityZ", "gz", kFloat, 0},
    {"gravity", "gt", kFloat3},
    {"density", "dst", kFloat, 10, kHidden},
    {"fieldForce", "fldf", kFloat, 1, kHidden},
    {"fluidForce", "fudf", kFloat, 1, kHidden},
    {"noTerrain", "noter", kBool, 0, kHidden},
    {"dynamicFrc", "dyfc", kFloat, 1, kHidden},
    {"staticFrc", "stfc", kFloat, 1, kHidden},
    {"restitution", "rstt", kFloat, 1, kHidden},
    // Agent cloth.
    {"clothDen", "clod", kFloat, 1, kHidden},
    {"solverFreq", "sovF", kFloat, 80, kHidden},
    {"stiffDamping", "stfdmp", kFloat, 0.4, kHidden},
    {"dragCoef", "dgcf", kFloat, 0.4, kHidden},
    {"inertia", "inta", kFloat, 0.4, kHidden},
    {"vStiff", "vstrsf", kFloat, 0.6, kHidden},
    {"hStiff", "hstrsf", kFloat, 0.6, kHidden},
    {"sStiff", "sstrsf", kFloat, 0.6, kHidden},
    {"bendStiff", "bdsf", kFloat, 0, kHidden},
    // Ragdoll material of placed agents, and the solver switch.
    {"friction", "fric", kFloat, 1, kHidden},
    {"sfriction", "sfric", kFloat, 1, kHidden},
    {"arestitution", "rstit", kFloat, 0, kHidden},
    {"colMassScl", "colms", kFloat, 0, kHidden},
    {"solverRight", "sot", kBool, 0, kNotStored},
    // RenderMan export.
    {"comprib", "compr", kBool},
    {"binrib", "brb", kBool},
    {"archiveMode", "ahm", kShort, 0, kNotStored},
    {"procPrim", "pptv", kBool},
    {"runProPath", "runp", kString},
    {"renderMode", "rdm", kBool, 0, kNotStored},
    {"framebuf", "fbf", kBool, 0, kNotStored},
    {"fullUserPath", "fullup", kBool},
    {"outputFolder", "outFolder", kString},
    {"outputRibs", "ribs", kString},
    {"outputPics", "pics", kString},
    {"extension", "ext", kShort},
    {"format", "fmt", kShort},
    {"startFrame", "stf", kShort, 1},
    {"endFrame", "edf", kShort, 50},
    {"framePadding", "fpd", kShort, 4},
    {"camera", "cam", kString},
    {"alpha", "alp", kBool, 1},
    {"resolutionX", "resx", kShort, 640},
    {"resolutionY", "resy", kShort, 480},
    {"splitX", "sptx", kShort, 1},
    {"splitY", "spty", kShort, 1},
    {"filter", "flt", kFloat},
    {"genTexFile", "gtf", kBool},
    {"shadingRate", "sdr", kFloat, 1},
    {"pixelSampleX", "psx", kShort, 2},
    {"pixelSampleY", "psy", kShort, 2},
    {"filterFunc", "fltf", kShort},
    {"pixelFilterX", "pfltx", kShort, 1},
    {"pixelFilterY", "pflty", kShort, 1},
    {"motionBlur", "mbr", kBool},
    {"defMotionBlur", "dmbr", kBool},
    {"shutterOpen", "sop", kFloat},
    {"shutterClose", "sos", kFloat, 0.5},
    {"shadowBias", "shb", kFloat, 10},
    {"uniqueId", "uniid", kBool},
    {"rmAttrList", "rmal", kBool, 0, kArray},
    {"beauty", "bty", kBool, 1},
    {"shadow", "shw", kBool},
    {"occ", "oc", kBool},
    {"occSample", "ocs", kShort, 16, kMin, 8},
    {"depth", "dpt", kBool},
    {"light", "lgt", kBool},
    {"rtShadow", "rtshd", kBool},
    {"color", "clor", kBool},
    {"normal", "norm", kBool},
    {"renderPasses", "rndps", kBool, 0, kArray},
    {"currentPass", "pass", kShort, 0, kNotStored},
    // Other renderers and exporters.
    {"outputMIFolder", "outMIFd", kString},
    {"outputMIName", "outMINm", kString},
    {"outputMIGzip", "outMIZip", kBool},
    {"blockMRMat", "blkmat", kBool},
    {"bothMRMat", "bthmat", kBool},
    {"mrAttrList", "mralst", kBool, 0, kArray},
    {"outputVRFolder", "oVRFd", kString},
    {"outputVRName", "oVRNm", kString},
    {"preAgent", "nbpa", kShort, 100},
    {"outARFd", "oarfd", kString},
    {"midARFd", "marfd", kString},
    {"outARNm", "oarnm", kString},
    {"arProc", "arpp", kString},
    {"outABCFolder", "oabcf", kString},
    {"outABCName", "oabcn", kString},
    {"outMD2Folder", "omd2f", kString},
    {"outMD2Name", "omd2n", kString},
    // Agent cache and mesh drive.
    {"enableCache", "ecch", kBool},
    {"cacheFolder", "cchef", kString},
    {"cacheName", "cchen", kString},
    {"cacheOffset", "ccho", kInt},
    {"cacheTrans", "ccht", kBool},
    {"cacheScale", "ccsl", kBool},
    {"cacheAction", "ccact", kBool},
    {"enableMeshDrv", "emdr", kBool, 0, kHidden},
    {"meshDrvFB", "mdfb", kBool, 1, kHidden},
    {"disableCB", "discb", kBool},
    {"startAgent", "sagt", kShort, 0, kHidden},
    {"endAgent", "eagt", kShort, 1000, kHidden},
    // Foot-print map.
    {"footMapPath", "footp", kString, 0, kHidden},
    {"footMapName", "footn", kString, 0, kHidden},
    {"genFootLoc", "gfloc", kBool},
    {"footMapRes", "footr", kShort, 1024, kHidden},
    {"footMapLife", "footl", kShort, 0, kHidden},
    {"heightThreshold", "hthh", kFloat, 2, kHidden},
    // Further switches, single-character cache, master arrays.
    {"funcParamList", "funcPL", kFloat, 0, kArray},
    {"placeAgent", "plagt", kInt, 1, kArray | kMin, 1},
    {"cacheVersion", "cchvr", kShort, 0, kHidden},
    {"hookCustomData", "hookcd", kBool},
    {"enableScale", "enbsc", kBool},
    {"manualMeshDrive", "mlmdr", kBool},
    {"scFolder", "scfld", kString, 0, kHidden},
    {"scName", "scnmn", kString, 0, kHidden},
    {"scStride", "scSrd", kShort, 1, kHidden},
    {"hideList", "hilst", kBool, 0, kHidden | kArray},
    {"avdSpd", "avdsp", kFloat, 0.333, kHidden},
    {"boolMaster", "boolm", kBool, 0, kHidden | kArray},
    {"floatMaster", "floatm", kFloat, 0, kHidden | kArray},
    {"cmdMaster", "cdmstr", kString, 0, kArray},
};

// The class-level attribute objects, one per row.
MObject gAttributes[sizeof kRows / sizeof kRows[0]];

}  // namespace

// Maya's binary scenes identify a node's type by this number, so changing it would leave saved
// settings nodes unrecognised. It must also differ from the id of every other node type loaded in
// the session.
const MTypeId HrdGlobal::id(1140864);
// Maya's text scenes create the node by its type name, so this string is as much a part of the
// saved format as the id.
const char* const HrdGlobal::typeName = "HrdGlobal";

// The class adds no data members: the attribute values belong to Maya's data block, and there is
// nothing to release here.
HrdGlobal::~HrdGlobal() = default;

// Success tells Maya that the request was handled; neither the plug nor the data block is touched.
// An attribute that had to be calculated from others would need real code here as well as its row.
MStatus HrdGlobal::compute(const MPlug&, MDataBlock&) {
  return MS::kSuccess;
}

// The non-throwing form of new answers null when memory runs out, so that no allocation exception
// passes into the host. Defaults are not set here; they come with the attributes.
void* HrdGlobal::creator() {
  return new (std::nothrow) HrdGlobal;
}

// Row i of the table corresponds to element i of gAttributes, whose size is taken from the table,
// so a new row needs no second edit. The attributes are shared by all nodes of the type. The
// status goes back to the caller, which lets a failure stop the registration.
MStatus HrdGlobal::initialize() {
  return createAttributes(kRows, gAttributes);
}

// Built from the same rows that initialize uses, so a caller that walks the table sees the names,
// types and order with which the attributes are created.
AttrTable HrdGlobal::attributeTable() {
  return AttrTable(kRows);
}

}  // namespace throng
