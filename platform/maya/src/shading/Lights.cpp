// The host's light shapes: "ambientLight", "directionalLight", "pointLight" and "spotLight" over
// the abstract "light", "nonAmbientLightShapeNode" and "nonExtendedLightShapeNode", and the
// function sets that read them.
//
// Every light computes `lightData`, what a shader's light-data array takes through a connection:
// the direction towards the light (the light's +Z axis in world space: it shines along -Z), the
// intensity (colour times intensity), ambient on for ambient lights only, diffuse and specular as
// the light emits them, shadow fraction 0, pre-shadow intensity the intensity and no blind data.

#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFloatVector.h>
#include <maya/MFnAmbientLight.h>
#include <maya/MFnDirectionalLight.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnLightDataAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPointLight.h>
#include <maya/MFnSpotLight.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <mayahost/Access.h>
#include <mayahost/Dag.h>
#include <mayahost/NodeClass.h>
#include <mayahost/Scene.h>
#include <mayahost/StatusOut.h>

#include <cmath>

namespace mhost {
namespace {

// Filled by lightAttributes() when the "light" type is defined and read by compute() for every
// kind of light, since the derived types inherit these attributes.
struct LightAttributes {
  MObject color, intensity, lightData, direction, lightIntensity, ambient, diffuse, specular, shadowFraction,
      preShadow, blindData;
} light;

void addLightsAttribute(NodeClass& cls, const MObject& attribute) {
  cls.addAttribute(std::static_pointer_cast<Attribute>(mhost::sharedObjectOf(attribute)));
}

// Returns a keyable attribute that belongs to no class yet; the caller still has to pass it to
// addLightsAttribute().
MObject input(const char* longName, const char* shortName, MFnNumericData::Type type, double value) {
  MFnNumericAttribute n;
  MObject a = n.create(longName, shortName, type, value);
  n.setKeyable(true);
  return a;
}

// Marks an attribute as a computed result: it takes no incoming value and is not saved with the
// scene. The same handle is returned so that the call can wrap a create call.
MObject output(MObject attribute) {
  MFnAttribute fn(attribute);
  fn.setWritable(false);
  fn.setStorable(false);
  return attribute;
}

class LightShape : public MPxNode {
 public:
  // Fills the whole lightData compound whichever part of it was asked for, and leaves other plugs
  // to the caller by returning kUnknownParameter.
  MStatus compute(const MPlug& plug, MDataBlock& block) override {
    const Attribute* a = mhost::plugRefOf(plug).attr;
    // The request may be for a nested child, such as one component of lightDirection, so climb
    // through lightDirection to lightData before comparing.
    const Attribute* top = a;
    while (top && top->parent) top = top->parent;
    if (top != attributeOf(light.lightData)) return MS::kUnknownParameter;
    Node* n = mhost::nodeOf(block);
    const MFloatVector colour = block.inputValue(light.color).asFloatVector();
    const float intensity = block.inputValue(light.intensity).asFloat();
    // A vector takes the matrix's rotation and scale but not its translation, so moving the light
    // changes nothing here. An unrotated light gives (0, 0, 1); one turned 90 degrees about Y
    // gives (1, 0, 0).
    MVector towards = MVector(0, 0, 1) * worldMatrixOf(n);
    // Normalizing removes the transform's scale. A matrix that flattens the axis to zero leaves
    // the zero vector alone, as it has no direction to normalize.
    if (towards.length() > 0) towards.normalize();
    const bool ambient = n->hasFn(MFn::kAmbientLight);
    // These starting values stand for ambient lights, which lack the two emit attributes.
    // nonAmbientAttributes() gives those to the other lights, whose settings then replace the
    // starting values.
    bool diffuse = !ambient, specular = !ambient;
    if (Attribute* d = n->findAttribute("emitDiffuse")) diffuse = readNumber(n, d) != 0.0;
    if (Attribute* s = n->findAttribute("emitSpecular")) specular = readNumber(n, s) != 0.0;
    MDataHandle out = block.outputValue(light.lightData);
    out.child(light.direction)
        .set3Float(static_cast<float>(towards.x), static_cast<float>(towards.y),
                   static_cast<float>(towards.z));
    // A colour of (1, 0.5, 0) with intensity 2 gives (2, 1, 0).
    out.child(light.lightIntensity)
        .set3Float(colour.x * intensity, colour.y * intensity, colour.z * intensity);
    out.child(light.ambient).setBool(ambient);
    out.child(light.diffuse).setBool(diffuse);
    out.child(light.specular).setBool(specular);
    out.child(light.shadowFraction).setFloat(0.0f);
    // This is the plain intensity without the colour, so 2 in the example above.
    out.child(light.preShadow).setFloat(intensity);
    // Marks the compound as up to date, so that it is not computed again until something that
    // affects it changes.
    block.setClean(light.lightData);
    return MS::kSuccess;
  }

 private:
  // Reads the scene's value for the plug directly, not through the data block. When the scene has
  // none, numberValue() gets an empty value and works from the attribute.
  static double readNumber(Node* n, Attribute* a) {
    const Value* v = Scene::current().valueOf(PlugRef{n, a, {}});
    return v ? numberValue(*v, a) : numberValue(Value(), a);
  }
};

// Builds the attributes shared by every light. The parts of lightData must exist before the
// compound is created from them, and the compound before the affects relations that name it.
void lightAttributes(NodeClass& cls) {
  MFnNumericAttribute n;
  light.color = n.createColor("color", "cl");
  // The function set acts on the attribute it created last, so these two calls must come before
  // the next create.
  n.setDefault(1.0f, 1.0f, 1.0f);
  n.setKeyable(true);
  light.intensity = input("intensity", "in", MFnNumericData::kFloat, 1.0);
  MObject rayTrace = input("useRayTraceShadows", "urs", MFnNumericData::kBoolean, 0.0);
  MObject rays = input("shadowRays", "shr", MFnNumericData::kShort, 1.0);
  MObject shadowColor = n.createColor("shadowColor", "sc");
  light.direction = output(n.create("lightDirection", "ld", MFnNumericData::k3Float));
  light.lightIntensity = output(n.createColor("lightIntensity", "li"));
  light.ambient = output(n.create("lightAmbient", "la", MFnNumericData::kBoolean, 1.0));
  light.diffuse = output(n.create("lightDiffuse", "ldf", MFnNumericData::kBoolean, 1.0));
  light.specular = output(n.create("lightSpecular", "ls", MFnNumericData::kBoolean, 0.0));
  light.shadowFraction = output(n.create("lightShadowFraction", "lsf", MFnNumericData::kFloat, 0.0));
  light.preShadow = output(n.create("preShadowIntensity", "psi", MFnNumericData::kFloat, 0.0));
  light.blindData = output(n.createAddr("lightBlindData", "lbld"));
  MFnLightDataAttribute ld;
  light.lightData =
      ld.create("lightData", "ltd", light.direction, light.lightIntensity, light.ambient, light.diffuse,
                light.specular, light.shadowFraction, light.preShadow, light.blindData);
  output(light.lightData);
  // The parts of lightData are not added one by one, because they belong to the compound.
  for (const MObject* a : {&light.color, &light.intensity, &rayTrace, &rays, &shadowColor, &light.lightData})
    addLightsAttribute(cls, *a);
  Attribute* data = attributeOf(light.lightData);
  // These relations make lightData dirty when an input changes. The shadow attributes need none,
  // since compute() does not read them; an input newly read there must be added here too, or its
  // edits would leave old results in place.
  for (const MObject* a : {&light.color, &light.intensity}) cls.addAffects(attributeOf(*a), data);
  // The direction is computed from the world matrix, so moving or turning a transform above the
  // light must dirty lightData as well.
  if (Attribute* wm = cls.find("worldMatrix")) cls.addAffects(wm, data);
}

// Adds what ambient lights do not have. The decay rate has no affects relation because compute()
// does not use it.
void nonAmbientAttributes(NodeClass& cls) {
  MFnEnumAttribute e;
  MObject decay = e.create("decayRate", "de", 0);
  const char* rates[] = {"No Decay", "Linear", "Quadratic", "Cubic"};
  // The field values are the array positions, so Quadratic is 2; MFnNonAmbientLight reads and
  // writes these same numbers.
  for (short i = 0; i < 4; ++i) e.addField(rates[i], i);
  MObject diffuse = input("emitDiffuse", "edi", MFnNumericData::kBoolean, 1.0);
  MObject specular = input("emitSpecular", "esp", MFnNumericData::kBoolean, 1.0);
  for (const MObject* a : {&decay, &diffuse, &specular}) addLightsAttribute(cls, *a);
  // The compound comes from the "light" type, which therefore has to be defined before this one.
  Attribute* data = cls.find("lightData");
  cls.addAffects(attributeOf(diffuse), data);
  cls.addAffects(attributeOf(specular), data);
}

// Depth map settings are plain stored inputs: compute() reads none of them, so they have no
// relation to lightData.
void nonExtendedAttributes(NodeClass& cls) {
  MObject depthMap = input("useDepthMapShadows", "dms", MFnNumericData::kBoolean, 0.0);
  MObject resolution = input("dmapResolution", "dr", MFnNumericData::kShort, 512.0);
  MObject filter = input("dmapFilterSize", "df", MFnNumericData::kShort, 1.0);
  for (const MObject* a : {&depthMap, &resolution, &filter}) addLightsAttribute(cls, *a);
}

void ambientAttributes(NodeClass& cls) {
  addLightsAttribute(cls, input("ambientShade", "as", MFnNumericData::kFloat, 0.45));
}

void spotAttributes(NodeClass& cls) {
  MFnUnitAttribute u;
  // Angles are kept in radians, so the default of 40 degrees is stored as about 0.698.
  MObject cone = u.create("coneAngle", "ca", MFnUnitAttribute::kAngle, 40.0 * M_PI / 180.0);
  // This has to follow its own create call, as the next create moves the function set on to the
  // penumbra attribute.
  u.setKeyable(true);
  MObject penumbra = u.create("penumbraAngle", "pa", MFnUnitAttribute::kAngle, 0.0);
  u.setKeyable(true);
  MObject dropoff = input("dropoff", "dro", MFnNumericData::kDouble, 0.0);
  for (const MObject* a : {&cone, &penumbra, &dropoff}) addLightsAttribute(cls, *a);
}

// Runs during static initialization and only registers the module; the types are defined when the
// host calls the inner function.
const bool registeredLights = [] {
  registerBuiltinModule(30, [] {
    auto lightShape = [] { return static_cast<MPxNode*>(new LightShape); };
    auto shape = [](NodeClass* cls, bool abstract) {
      if (!cls) return;
      cls->isDag = true;
      cls->isAbstract = abstract;
    };
    // Each definition names its parent type, so the order runs from the root down: "light", then
    // the abstract groups, then the lights that can be created.
    shape(defineBuiltinType("light", MFn::kLight, "shape", lightShape, lightAttributes), true);
    shape(defineBuiltinType("ambientLight", MFn::kAmbientLight, "light", lightShape, ambientAttributes),
          false);
    shape(defineBuiltinType("nonAmbientLightShapeNode", MFn::kNonAmbientLight, "light", lightShape,
                            nonAmbientAttributes),
          true);
    shape(defineBuiltinType("nonExtendedLightShapeNode", MFn::kNonExtendedLight, "nonAmbientLightShapeNode",
                            lightShape, nonExtendedAttributes),
          true);
    // Directional and point lights add no attributes of their own; they differ from each other in
    // type name and function type alone.
    shape(defineBuiltinType("directionalLight", MFn::kDirectionalLight, "nonExtendedLightShapeNode",
                            lightShape, [](NodeClass&) {}),
          false);
    shape(defineBuiltinType("pointLight", MFn::kPointLight, "nonExtendedLightShapeNode", lightShape,
                            [](NodeClass&) {}),
          false);
    shape(defineBuiltinType("spotLight", MFn::kSpotLight, "nonExtendedLightShapeNode", lightShape,
                            spotAttributes),
          false);
  });
  return true;
}();

// The light shape an object stands for: a light, or the first light below a transform.
Node* lightShapeOf(Node* node) {
  // Only direct children of a transform are searched, and the first live light wins. Null, deleted
  // and other nodes give null.
  if (!node || !node->isAlive()) return nullptr;
  if (node->hasFn(MFn::kLight)) return node;
  if (!node->hasFn(MFn::kTransform)) return nullptr;
  for (Node* child : node->children()) {
    if (child->isAlive() && child->hasFn(MFn::kLight)) return child;
  }
  return nullptr;
}

}  // namespace
}  // namespace mhost

// ---- function sets ----

MStatus MFnLight::setObject(const MObject& object) {
  mhost::Node* shape = mhost::lightShapeOf(mhost::nodeOf(object));
  // The shape must also be of the kind this function set handles: a spot light set refuses a point
  // light, even though both are lights. A refusal clears the held object, so later calls fail
  // instead of reading the previous light.
  if (!shape || !shape->hasFn(type())) {
    object_ = MObject();
    return MS::kInvalidParameter;
  }
  // The shape is kept even when a transform was passed in, so the accessors find the light's
  // attributes directly.
  object_ = mhost::objectHandle(shape->shared_from_this());
  return MS::kSuccess;
}

MStatus MFnLight::setObject(const MDagPath& path) {
  return setObject(path.node());
}

// All the plug accessors below go through here. A deleted node, a node that is not a light or a
// missing attribute gives a null plug and kInvalidParameter; getters then return a zero, false or
// default value, and setters return the status without writing.
MPlug MFnLight::lightPlug(const char* name, MStatus* status) const {
  mhost::Node* n = node();
  if (!n || !n->isAlive() || !n->hasFn(MFn::kLight)) {
    setStatus(status, MS::kInvalidParameter);
    return MPlug();
  }
  MPlug p = findPlug(name, false);
  setStatus(status, p.isNull() ? MStatus(MS::kInvalidParameter) : MStatus(MS::kSuccess));
  return p;
}

MColor MFnLight::color(MStatus* status) const {
  MPlug p = lightPlug("color", status);
  if (p.isNull()) return MColor();
  // Children 0, 1 and 2 are red, green and blue.
  return MColor(p.child(0).asFloat(), p.child(1).asFloat(), p.child(2).asFloat());
}

// The attribute has three channels, so the alpha of the given colour is not stored.
MStatus MFnLight::setColor(const MColor& value) {
  MStatus s;
  MPlug p = lightPlug("color", &s);
  if (!s) return s;
  p.child(0).setFloat(value.r);
  p.child(1).setFloat(value.g);
  return p.child(2).setFloat(value.b);
}

// Zero is also a legal intensity, so a caller needs the status to tell it from a failure.
float MFnLight::intensity(MStatus* status) const {
  MPlug p = lightPlug("intensity", status);
  return p.isNull() ? 0.0f : p.asFloat();
}

MStatus MFnLight::setIntensity(float value) {
  MStatus s;
  MPlug p = lightPlug("intensity", &s);
  return s ? p.setFloat(value) : s;
}

bool MFnLight::useRayTraceShadows(MStatus* status) const {
  MPlug p = lightPlug("useRayTraceShadows", status);
  // False can mean either that the setting is off or that it could not be read; the status tells
  // which.
  return !p.isNull() && p.asBool();
}

MStatus MFnLight::setUseRayTraceShadows(bool value) {
  MStatus s;
  MPlug p = lightPlug("useRayTraceShadows", &s);
  return s ? p.setBool(value) : s;
}

// The sample count is held in the "shadowRays" attribute, whose default is 1.
short MFnLight::numShadowSamples(MStatus* status) const {
  MPlug p = lightPlug("shadowRays", status);
  return p.isNull() ? static_cast<short>(0) : p.asShort();
}

// Gives the way the light shines, the opposite of the direction in lightData, which points towards
// the light. Turned 90 degrees about Y, a light gives (-1, 0, 0) in world space. Any other space
// gives the fixed local axis (0, 0, -1), whatever the transform.
MVector MFnLight::lightDirection(int, MSpace::Space space, MStatus* status) const {
  mhost::Node* n = node();
  if (!n || !n->isAlive() || !n->hasFn(MFn::kLight)) {
    setStatus(status, MS::kInvalidParameter);
    return MVector();
  }
  setStatus(status, MS::kSuccess);
  MVector d(0, 0, -1);
  return space == MSpace::kWorld ? (d * mhost::worldMatrixOf(n)).normal() : d;
}

// Returns the field number from 0 to 3. A failure also returns 0, the number of "No Decay", so
// check the status.
short MFnNonAmbientLight::decayRate(MStatus* status) const {
  MPlug p = lightPlug("decayRate", status);
  return p.isNull() ? static_cast<short>(0) : p.asShort();
}

// Takes the field number, not the label: 1 selects Linear.
MStatus MFnNonAmbientLight::setDecayRate(short value) {
  MStatus s;
  MPlug p = lightPlug("decayRate", &s);
  return s ? p.setShort(value) : s;
}

bool MFnNonExtendedLight::useDepthMapShadows(MStatus* status) const {
  MPlug p = lightPlug("useDepthMapShadows", status);
  return !p.isNull() && p.asBool();
}

MStatus MFnNonExtendedLight::setUseDepthMapShadows(bool value) {
  MStatus s;
  MPlug p = lightPlug("useDepthMapShadows", &s);
  return s ? p.setBool(value) : s;
}

// Reads "dmapResolution", which starts at 512; 0 comes back when there is no such plug.
short MFnNonExtendedLight::depthMapResolution(MStatus* status) const {
  MPlug p = lightPlug("dmapResolution", status);
  return p.isNull() ? static_cast<short>(0) : p.asShort();
}

MStatus MFnNonExtendedLight::setDepthMapResolution(short value) {
  MStatus s;
  MPlug p = lightPlug("dmapResolution", &s);
  return s ? p.setShort(value) : s;
}

// Only ambient lights carry this attribute, with a default of 0.45.
float MFnAmbientLight::ambientShade(MStatus* status) const {
  MPlug p = lightPlug("ambientShade", status);
  return p.isNull() ? 0.0f : p.asFloat();
}

// In radians, as stored: an untouched spot light returns about 0.698, not 40.
double MFnSpotLight::coneAngle(MStatus* status) const {
  MPlug p = lightPlug("coneAngle", status);
  return p.isNull() ? 0.0 : p.asDouble();
}

MStatus MFnSpotLight::setConeAngle(double radians) {
  MStatus s;
  MPlug p = lightPlug("coneAngle", &s);
  return s ? p.setDouble(radians) : s;
}

double MFnSpotLight::penumbraAngle(MStatus* status) const {
  MPlug p = lightPlug("penumbraAngle", status);
  return p.isNull() ? 0.0 : p.asDouble();
}

// Takes radians too, so 5 degrees is passed as about 0.087.
MStatus MFnSpotLight::setPenumbraAngle(double radians) {
  MStatus s;
  MPlug p = lightPlug("penumbraAngle", &s);
  return s ? p.setDouble(radians) : s;
}

// A plain number rather than an angle, 0 by default.
double MFnSpotLight::dropOff(MStatus* status) const {
  MPlug p = lightPlug("dropoff", status);
  return p.isNull() ? 0.0 : p.asDouble();
}

MStatus MFnSpotLight::setDropOff(double value) {
  MStatus s;
  MPlug p = lightPlug("dropoff", &s);
  return s ? p.setDouble(value) : s;
}
