/*
 * Defines the attributes of three dependency nodes and the preview shading of two of them. Row
 * tables describe the attributes; each node's initialize turns its table into attribute objects
 * kept in file-level arrays, and compute later finds its inputs and outputs in those arrays
 * through the row enums. Initialize therefore has to run before a node can compute, and a table
 * and its enum have to change together. The light data array of HrdRMShader is made by hand,
 * outside the tables. HrdTexInfo has no compute and only holds values that others set and read.
 */
#include "render/ShaderNodes.h"

#include <maya/MArrayDataHandle.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFloatVector.h>
#include <maya/MFnLightDataAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MPlug.h>

#include <new>

namespace throng {
namespace {

using T = AttrType;

// HrdRMShader: rows 0..21 (the light data array follows, made by hand).
const AttrRow kRMShaderRows[] = {
    {"fileName", "f", T::String},
    {"shaderInfo", "info", T::String, 0, kHidden},
    {"shaderString", "ss", T::String},
    {"colorR", "cr", T::Float, 0},
    {"colorG", "cg", T::Float, 0.444},
    {"colorB", "cb", T::Float, 0.644},
    {"color", "c", T::Float3, 0, kKeyable},
    {"transparencyR", "itr", T::Float},
    {"transparencyG", "itg", T::Float},
    {"transparencyB", "itb", T::Float},
    {"transparency", "it", T::Float3, 0, kKeyable},
    {"outColorR", "ocr", T::Float},
    {"outColorG", "ocg", T::Float},
    {"outColorB", "ocb", T::Float},
    {"outColor", "oc", T::Float3, 0, kNotWritable},
    {"outTransparencyR", "otr", T::Float},
    {"outTransparencyG", "otg", T::Float},
    {"outTransparencyB", "otb", T::Float},
    {"outTransparency", "ot", T::Float3, 0, kNotWritable},
    {"normalCameraX", "nx", T::Float, 1, kNotStored},
    {"normalCameraY", "ny", T::Float, 1, kNotStored},
    {"normalCameraZ", "nz", T::Float, 1, kNotStored},
    {"normalCamera", "n", T::Float3, 0, kNotStored | kHidden},
};
// Indices into kRMShaderRows and gRMShaderAttrs, so inserting a row shifts the values after it.
// Each Float3 row comes right after its three components, which initialize relies on: normalCamera
// is 22, so its X, Y and Z are 19, 20 and 21.
enum RMShaderRow {
  kRmsColorR = 3,
  kRmsColor = 6,
  kRmsTransparency = 10,
  kRmsOutColorR = 11,
  kRmsOutColor = 14,
  kRmsOutTransparencyR = 15,
  kRmsOutTransparency = 18,
  kRmsNormalCamera = 22,
  kRmsRowCount = 23,
};
// One attribute object per table row, filled by initialize and read by compute of every instance.
MObject gRMShaderAttrs[kRmsRowCount];
// The light data array and its children.
MObject gLightData, gLightDirection, gLightDirectionXYZ[3], gLightIntensity, gLightIntensityRGB[3], gLightAmbient,
    gLightDiffuse, gLightSpecular, gLightShadowFraction, gPreShadowIntensity, gLightBlindData;

const AttrRow kRMDispMatRows[] = {
    {"fileName", "f", T::String},
    {"shaderInfo", "info", T::String, 0, kHidden},
    {"shaderString", "ss", T::String},
    {"colorR", "cr", T::Float, 1},
    {"colorG", "cg", T::Float, 1},
    {"colorB", "cb", T::Float, 1},
    {"color", "c", T::Float3, 0, kKeyable},
    {"factor", "fac", T::Float, 1, kKeyable},
    {"outColorR", "ocr", T::Float},
    {"outColorG", "ocg", T::Float},
    {"outColorB", "ocb", T::Float},
    {"outColor", "oc", T::Float3, 0, kNotStored | kNotWritable},
    {"outTransparencyR", "otr", T::Float},
    {"outTransparencyG", "otg", T::Float},
    {"outTransparencyB", "otb", T::Float},
    {"outTransparency", "ot", T::Float3, 0, kNotStored | kNotWritable},
    {"displacement", "od", T::Float, 0, kNotStored | kHidden},
};
// Indices into kRMDispMatRows and gRMDispMatAttrs, bound to the row order in the same way as
// RMShaderRow.
enum RMDispMatRow {
  kRmdColor = 6,
  kRmdFactor = 7,
  kRmdOutColorR = 8,
  kRmdOutColor = 11,
  kRmdOutTransparencyR = 12,
  kRmdOutTransparency = 15,
  kRmdDisplacement = 16,
  kRmdRowCount = 17,
};
MObject gRMDispMatAttrs[kRmdRowCount];

// The texture-info node. The twelfth row carries the agent index under a long name of its own: a
// second `agentID` would stop the node type's registration.
const AttrRow kTexInfoRows[] = {
    {"orgFullName", "ofn", T::String, 0, kArray | kHidden | kNotStored},
    {"orgNamePre", "onp", T::String, 0, kArray | kHidden | kNotStored},
    {"orgExt", "oex", T::String, 0, kArray | kHidden | kNotStored},
    {"startID", "sid", T::Short, 0, kArray | kHidden | kNotStored},
    {"endID", "eid", T::Short, 0, kArray | kHidden | kNotStored},
    {"isRenderAgent", "rndAgt", T::Bool, 0, kHidden | kNotStored},
    {"agentID", "aid", T::Int, 0, kHidden | kNotStored},
    {"sgNodesNum", "nbsgn", T::Short, 0, kNotStored},
    {"sgNamesOrg", "sgnorg", T::String, 0, kArray | kHidden | kNotStored},
    {"sgStartID", "sgsid", T::Short, 0, kArray | kHidden | kNotStored},
    {"sgEndID", "sgeid", T::Short, 0, kArray | kHidden | kNotStored},
    {"renderAgentID", "agtid", T::Int, 0, kHidden | kNotStored},
};
// The size has to match the number of rows in kTexInfoRows. pickRandomTexture in
// render/Shading.cpp reads orgFullName, orgNamePre, startID and endID by long name, so renaming
// one of those rows also means changing it there.
MObject gTexInfoAttrs[12];

// The host may ask for a compound output or for one component, such as outColorR; both have to
// lead to the same computation, which writes the whole compound.
bool shaderPlugIsOrChild(const MPlug& plug, const MObject& attribute) {
  if (plug == attribute) return true;
  return plug.isChild() && plug.parent() == attribute;
}

// A light-data child: hidden, not stored, not writable.
void setLightChildFlags(MFnAttribute& fn) {
  fn.setStorable(false);
  fn.setHidden(true);
  fn.setWritable(false);
}

// Builds the children first, because the compounds and then the light data attribute take them as
// finished objects. Only the array parent is added to the node. Has to run before initialize
// declares what the light inputs affect.
MStatus makeLightData() {
  MFnNumericAttribute n;
  const char* dirNames[3][2] = {{"lightDirectionX", "ldx"}, {"lightDirectionY", "ldy"}, {"lightDirectionZ", "ldz"}};
  const char* intNames[3][2] = {{"lightIntensityR", "lir"}, {"lightIntensityG", "lig"}, {"lightIntensityB", "lib"}};
  for (int i = 0; i < 3; ++i) {
    gLightDirectionXYZ[i] = n.create(dirNames[i][0], dirNames[i][1], MFnNumericData::kFloat, 1.0);
    setLightChildFlags(n);
    gLightIntensityRGB[i] = n.create(intNames[i][0], intNames[i][1], MFnNumericData::kFloat, 1.0);
    setLightChildFlags(n);
  }
  gLightDirection =
      n.create("lightDirection", "ld", gLightDirectionXYZ[0], gLightDirectionXYZ[1], gLightDirectionXYZ[2]);
  setLightChildFlags(n);
  gLightIntensity =
      n.create("lightIntensity", "li", gLightIntensityRGB[0], gLightIntensityRGB[1], gLightIntensityRGB[2]);
  setLightChildFlags(n);
  gLightAmbient = n.create("lightAmbient", "la", MFnNumericData::kBoolean, 1.0);
  setLightChildFlags(n);
  gLightDiffuse = n.create("lightDiffuse", "ldf", MFnNumericData::kBoolean, 1.0);
  setLightChildFlags(n);
  gLightSpecular = n.create("lightSpecular", "ls", MFnNumericData::kBoolean, 0.0);
  setLightChildFlags(n);
  gLightShadowFraction = n.create("lightShadowFraction", "lsf", MFnNumericData::kFloat, 1.0);
  setLightChildFlags(n);
  gPreShadowIntensity = n.create("preShadowIntensity", "psi", MFnNumericData::kFloat, 1.0);
  setLightChildFlags(n);
  gLightBlindData = n.createAddr("lightBlindData", "lbld");
  setLightChildFlags(n);
  MFnLightDataAttribute l;
  MStatus status;
  gLightData = l.create("lightDataArray", "ltd", gLightDirection, gLightIntensity, gLightAmbient, gLightDiffuse,
                        gLightSpecular, gLightShadowFraction, gPreShadowIntensity, gLightBlindData, &status);
  if (!status) return status;
  l.setArray(true);
  l.setStorable(false);
  l.setHidden(true);
  // Direction and intensity default to zero, so an element left at its defaults adds nothing in
  // compute, even though its ambient and diffuse switches are on. Specular is off, and both shadow
  // values are 1.
  l.setDefault(0, 0, 0, 0, 0, 0, true, true, false, 1, 1, nullptr);
  return MPxNode::addAttribute(gLightData);
}

}  // namespace

const MTypeId HrdRMShader::kTypeId(HrdRMShader::kTypeIdValue);
const char* const HrdRMShader::kTypeName = "HrdRMShader";
const MTypeId HrdRMDispMat::kTypeId(HrdRMDispMat::kTypeIdValue);
const char* const HrdRMDispMat::kTypeName = "HrdRMDispMat";
const MTypeId HrdTexInfo::kTypeId(HrdTexInfo::kTypeIdValue);
const char* const HrdTexInfo::kTypeName = "HrdTexInfo";

HrdRMShader::~HrdRMShader() = default;
// Returns null when memory runs out instead of throwing into the host.
void* HrdRMShader::creator() { return new (std::nothrow) HrdRMShader; }
AttrTable HrdRMShader::attributeTable() { return AttrTable(kRMShaderRows); }

// Done here and not in the constructor, because the host's side of the node does not exist until
// construction is over. The promise holds as long as compute works only with its data block and
// the attribute objects fixed at initialize.
void HrdRMShader::postConstructor() { setMPSafe(true); }

MStatus HrdRMShader::initialize() {
  MStatus status = createAttributes(kRMShaderRows, gRMShaderAttrs);
  if (!status) return status;
  status = makeLightData();
  if (!status) return status;
  const MObject& outColor = gRMShaderAttrs[kRmsOutColor];
  // Rows 3 to 6: the three components as well as the compound, so that an edit or connection on
  // either marks outColor dirty. The next loop does the same for transparency with rows 7 to 10.
  for (int i = kRmsColorR; i <= kRmsColor; ++i) attributeAffects(gRMShaderAttrs[i], outColor);
  for (int i = kRmsColor + 1; i <= kRmsTransparency; ++i)
    attributeAffects(gRMShaderAttrs[i], gRMShaderAttrs[kRmsOutTransparency]);
  attributeAffects(gRMShaderAttrs[kRmsTransparency], outColor);
  // Light and normal inputs, again components and compounds alike. Without these relations the
  // host would keep showing an old outColor after a light or the shading normal changed.
  const MObject lightInputs[] = {gLightIntensityRGB[0], gLightIntensityRGB[1], gLightIntensityRGB[2],
                                 gLightIntensity, gRMShaderAttrs[kRmsNormalCamera - 3],
                                 gRMShaderAttrs[kRmsNormalCamera - 2], gRMShaderAttrs[kRmsNormalCamera - 1],
                                 gRMShaderAttrs[kRmsNormalCamera], gLightDirectionXYZ[0], gLightDirectionXYZ[1],
                                 gLightDirectionXYZ[2], gLightDirection, gLightAmbient, gLightSpecular,
                                 gLightDiffuse, gLightShadowFraction, gPreShadowIntensity, gLightBlindData,
                                 gLightData};
  for (const MObject& input : lightInputs) {
    status = attributeAffects(input, outColor);
    if (!status) return status;
  }
  return MS::kSuccess;
}

// Computes one of the two outputs per call, whichever the plug belongs to. For other plugs,
// kUnknownParameter tells the host that this node does not compute them.
MStatus HrdRMShader::compute(const MPlug& plug, MDataBlock& block) {
  const bool wantsColor = shaderPlugIsOrChild(plug, gRMShaderAttrs[kRmsOutColor]);
  const bool wantsTransparency = shaderPlugIsOrChild(plug, gRMShaderAttrs[kRmsOutTransparency]);
  if (!wantsColor && !wantsTransparency) return MS::kUnknownParameter;
  if (wantsColor) {
    const MFloatVector normal = block.inputValue(gRMShaderAttrs[kRmsNormalCamera]).asFloatVector();
    const MFloatVector color = block.inputValue(gRMShaderAttrs[kRmsColor]).asFloatVector();
    MFloatVector sum(0, 0, 0);
    MArrayDataHandle lights = block.inputArrayValue(gLightData);
    const unsigned int count = lights.elementCount();
    // Steps through the elements present and not through logical indices, so gaps in the array do
    // no harm. With no lights the sum stays zero and outColor is black.
    for (unsigned int i = 0; i < count; ++i, lights.next()) {
      MDataHandle light = lights.inputValue();
      const MFloatVector intensity = light.child(gLightIntensity).asFloatVector();
      // The two switches are independent: a light with both on adds its full intensity here and
      // its cosine share below.
      if (light.child(gLightAmbient).asBool()) sum += intensity;
      if (light.child(gLightDiffuse).asBool()) {
        const MFloatVector direction = light.child(gLightDirection).asFloatVector();
        // The product of two MFloatVectors is their dot product. It is the cosine only for unit
        // vectors, and nothing here normalises them. A light behind the surface gives a negative
        // value and is left out, as it would otherwise darken the sum.
        const float cosine = direction * normal;
        if (cosine > 0.0f) sum += intensity * cosine;
      }
    }
    MDataHandle out = block.outputValue(gRMShaderAttrs[kRmsOutColor]);
    // With one diffuse light of intensity (1, 1, 1) at cosine 0.5 and the default colour (0,
    // 0.444, 0.644), the result is (0, 0.222, 0.322). Nothing clamps it, so several lights can
    // exceed 1.
    out.set3Float(sum.x * color.x, sum.y * color.y, sum.z * color.z);
    out.setClean();
  } else {
    const MFloatVector t = block.inputValue(gRMShaderAttrs[kRmsTransparency]).asFloatVector();
    MDataHandle out = block.outputValue(gRMShaderAttrs[kRmsOutTransparency]);
    out.set3Float(t.x, t.y, t.z);
    out.setClean();
  }
  return MS::kSuccess;
}

HrdRMDispMat::~HrdRMDispMat() = default;
void* HrdRMDispMat::creator() { return new (std::nothrow) HrdRMDispMat; }
AttrTable HrdRMDispMat::attributeTable() { return AttrTable(kRMDispMatRows); }
void HrdRMDispMat::postConstructor() { setMPSafe(true); }

// Colour drives both outputs, the factor only the displacement. outTransparency has no inputs here
// because compute gives it a constant.
MStatus HrdRMDispMat::initialize() {
  MStatus status = createAttributes(kRMDispMatRows, gRMDispMatAttrs);
  if (!status) return status;
  attributeAffects(gRMDispMatAttrs[kRmdColor], gRMDispMatAttrs[kRmdOutColor]);
  attributeAffects(gRMDispMatAttrs[kRmdColor], gRMDispMatAttrs[kRmdDisplacement]);
  return attributeAffects(gRMDispMatAttrs[kRmdFactor], gRMDispMatAttrs[kRmdDisplacement]);
}

MStatus HrdRMDispMat::compute(const MPlug& plug, MDataBlock& block) {
  // Either output leads to the same work: both are written and marked clean together, so a request
  // for one also settles the other.
  if (shaderPlugIsOrChild(plug, gRMDispMatAttrs[kRmdOutColor]) || plug == gRMDispMatAttrs[kRmdDisplacement]) {
    const MFloatVector c = block.inputValue(gRMDispMatAttrs[kRmdColor]).asFloatVector();
    const float factor = block.inputValue(gRMDispMatAttrs[kRmdFactor]).asFloat();
    const float sum = c.y + c.x + c.z;
    // Mean of the three components times the factor: colour (0.2, 0.4, 0.6) with factor 2 has the
    // sum 1.2, the mean 0.4 and the displacement 0.8.
    const float value = sum != 0.0f ? static_cast<float>(static_cast<double>(sum) / 3.0) * factor : 0.0f;
    MDataHandle out = block.outputValue(gRMDispMatAttrs[kRmdOutColor]);
    out.set3Float(c.x, c.y, c.z);
    out.setClean();
    MDataHandle displacement = block.outputValue(gRMDispMatAttrs[kRmdDisplacement]);
    displacement.set(value);
    displacement.setClean();
    return MS::kSuccess;
  }
  // This preview is fully opaque, whatever the inputs are.
  if (shaderPlugIsOrChild(plug, gRMDispMatAttrs[kRmdOutTransparency])) {
    MDataHandle out = block.outputValue(gRMDispMatAttrs[kRmdOutTransparency]);
    out.set3Float(0, 0, 0);
    out.setClean();
    return MS::kSuccess;
  }
  return MS::kUnknownParameter;
}

HrdTexInfo::~HrdTexInfo() = default;
void* HrdTexInfo::creator() { return new (std::nothrow) HrdTexInfo; }
AttrTable HrdTexInfo::attributeTable() { return AttrTable(kTexInfoRows); }
// No attributeAffects here: no value of this node is derived from another.
MStatus HrdTexInfo::initialize() { return createAttributes(kTexInfoRows, gTexInfoAttrs); }

}  // namespace throng
