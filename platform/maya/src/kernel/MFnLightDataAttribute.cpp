/*
 * Builds and edits a compound attribute made of eight child attributes that together describe
 * light data. create joins the eight parts in a fixed order and marks the compound with its own
 * type, which setObject later demands. getDefault and setDefault rely on that order: they address
 * the children by position and pass each value on to MFnNumericAttribute. The compound itself
 * keeps no defaults here.
 */
#include <maya/MFnLightDataAttribute.h>

#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <mayahost/Attribute.h>
#include <mayahost/StatusOut.h>

#include <cstdint>

namespace {

// Must match the number of parts listed in create and the positions 0 to 7 used by getDefault and
// setDefault.
constexpr unsigned int kChildren = 8;

}  // namespace

MFnLightDataAttribute::MFnLightDataAttribute(const MObject& object, MStatus* status) {
  setStatus(status, setObject(object));
}

// Accepts only attributes that carry the light data type. Anything else clears object_, so a
// failed call does not leave the function set on its former attribute.
MStatus MFnLightDataAttribute::setObject(const MObject& object) {
  mhost::Attribute* a = mhost::attributeOf(object);
  if (!a || a->fnType != MFn::kLightDataAttribute) {
    object_ = MObject();
    return MS::kInvalidParameter;
  }
  object_ = object;
  return MS::kSuccess;
}

MObject MFnLightDataAttribute::create(const MString& fullName, const MString& briefName,
                                      const MObject& direction, const MObject& intensity,
                                      const MObject& ambient, const MObject& diffuse, const MObject& specular,
                                      const MObject& shadowFraction, const MObject& preShadowIntensity,
                                      const MObject& blindData, MStatus* status) {
  // The order here becomes the child index: direction is 0, intensity 1, ambient 2 and so on up to
  // blindData at 7. Changing it would make the default accessors address the wrong child.
  const MObject* parts[kChildren] = {&direction,      &intensity,          &ambient,  &diffuse, &specular,
                                     &shadowFraction, &preShadowIntensity, &blindData};
  // All parts are checked before anything is built, so a bad one leaves no half-filled compound
  // behind. A part that already has a parent is refused, since an attribute records just one.
  for (const MObject* p : parts) {
    mhost::Attribute* c = mhost::attributeOf(*p);
    if (!c || c->parent) {
      setStatus(status, MS::kInvalidParameter);
      return MObject();
    }
  }
  MFnCompoundAttribute compound;
  MObject made = compound.create(fullName, briefName);
  for (const MObject* p : parts) compound.addChild(*p);
  // The compound was made as an ordinary one; this mark is what lets setObject recognise it later.
  mhost::attributeOf(made)->fnType = MFn::kLightDataAttribute;
  object_ = made;
  setStatus(status, MS::kSuccess);
  return made;
}

MObject MFnLightDataAttribute::child(unsigned int index, MStatus* status) const {
  mhost::Attribute* a = attr();
  if (!a || index >= a->children.size()) {
    setStatus(status, MS::kInvalidParameter);
    return MObject();
  }
  setStatus(status, MS::kSuccess);
  return mhost::objectHandle(a->children[index]);
}

MStatus MFnLightDataAttribute::getDefault(float& directionX, float& directionY, float& directionZ,
                                          float& intensityR, float& intensityG, float& intensityB,
                                          bool& ambient, bool& diffuse, bool& specular, float& shadowFraction,
                                          float& preShadowIntensity, void*& blindData) {
  mhost::Attribute* a = attr();
  // The positions below are fixed, so a compound with any other number of children is refused
  // before an output is touched.
  if (!a || a->children.size() != kChildren) return MS::kFailure;
  double x = 0, y = 0, z = 0;
  MFnNumericAttribute(child(0)).getDefault(x, y, z);
  directionX = static_cast<float>(x), directionY = static_cast<float>(y), directionZ = static_cast<float>(z);
  MFnNumericAttribute(child(1)).getDefault(x, y, z);
  intensityR = static_cast<float>(x), intensityG = static_cast<float>(y), intensityB = static_cast<float>(z);
  MFnNumericAttribute(child(2)).getDefault(ambient);
  MFnNumericAttribute(child(3)).getDefault(diffuse);
  MFnNumericAttribute(child(4)).getDefault(specular);
  MFnNumericAttribute(child(5)).getDefault(shadowFraction);
  MFnNumericAttribute(child(6)).getDefault(preShadowIntensity);
  // The pointer default is kept as a number in the last child. A double holds whole numbers
  // exactly up to 2 to the power 53, so an address within that range survives the round trip.
  double address = 0;
  MFnNumericAttribute(child(7)).getDefault(address);
  blindData = reinterpret_cast<void*>(static_cast<std::uintptr_t>(address));
  return MS::kSuccess;
}

// The inverse of getDefault, with the same child positions. The status covers only the check on
// the compound, not the single setDefault calls.
MStatus MFnLightDataAttribute::setDefault(float directionX, float directionY, float directionZ,
                                          float intensityR, float intensityG, float intensityB, bool ambient,
                                          bool diffuse, bool specular, float shadowFraction,
                                          float preShadowIntensity, void* blindData) {
  mhost::Attribute* a = attr();
  if (!a || a->children.size() != kChildren) return MS::kFailure;
  MFnNumericAttribute(child(0)).setDefault(directionX, directionY, directionZ);
  MFnNumericAttribute(child(1)).setDefault(intensityR, intensityG, intensityB);
  MFnNumericAttribute(child(2)).setDefault(ambient);
  MFnNumericAttribute(child(3)).setDefault(diffuse);
  MFnNumericAttribute(child(4)).setDefault(specular);
  MFnNumericAttribute(child(5)).setDefault(shadowFraction);
  MFnNumericAttribute(child(6)).setDefault(preShadowIntensity);
  MFnNumericAttribute(child(7)).setDefault(static_cast<double>(reinterpret_cast<std::uintptr_t>(blindData)));
  return MS::kSuccess;
}
