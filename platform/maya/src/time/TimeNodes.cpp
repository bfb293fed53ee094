// The scene's time node ("time", the default node time1) and the conversion nodes the host puts
// between a time and a plain number ("timeToUnitConversion", "unitConversion").

#include <maya/MDataBlock.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <mayahost/NodeClass.h>
#include <mayahost/Scene.h>
#include <mayahost/TimeControl.h>

namespace mhost {
namespace {

MObject timeOutTime;
MObject toUnitInput, toUnitOutput, toUnitFactor;
MObject unitInput, unitOutput, unitFactor;

void addTimeNodesAttribute(NodeClass& cls, const MObject& attribute) {
  cls.addAttribute(std::static_pointer_cast<Attribute>(mhost::sharedObjectOf(attribute)));
}

class TimeNode : public MPxNode {};

// output = input × conversionFactor, the input read as a number (a time in the current unit).
template <const MObject* Input, const MObject* Output, const MObject* Factor>
class ConversionNode : public MPxNode {
 public:
  MStatus compute(const MPlug& plug, MDataBlock& block) override {
    if (plug != *Output) return MS::kUnknownParameter;
    MDataHandle in = block.inputValue(*Input);
    double value = attributeOf(*Input)->unitType == MFnUnitAttribute::kTime ? in.asTime().as(MTime::uiUnit())
                                                                            : in.asDouble();
    block.outputValue(*Output).set(value * block.inputValue(*Factor).asDouble());
    block.setClean(plug);
    return MS::kSuccess;
  }
};

// The three attributes of a conversion type; `timeInput` makes the input a time.
void conversionAttributes(NodeClass& cls, bool timeInput, MObject* input, MObject* output, MObject* factor) {
  MFnNumericAttribute n;
  MFnUnitAttribute u;
  *input = timeInput ? u.create("input", "i", MFnUnitAttribute::kTime, 0.0)
                     : n.create("input", "i", MFnNumericData::kDouble, 0.0);
  addTimeNodesAttribute(cls, *input);
  *output = n.create("output", "o", MFnNumericData::kDouble, 0.0);
  n.setWritable(false);
  n.setStorable(false);
  addTimeNodesAttribute(cls, *output);
  *factor = n.create("conversionFactor", "cf", MFnNumericData::kDouble, 1.0);
  addTimeNodesAttribute(cls, *factor);
  cls.addAffects(attributeOf(*input), attributeOf(*output));
  cls.addAffects(attributeOf(*factor), attributeOf(*output));
}

bool isTime(const Attribute* a) {
  return a->kind == AttrKind::Unit && a->unitType == MFnUnitAttribute::kTime;
}

// What takes a plain number: numbers, enums, angles and distances (not times, data or messages).
bool takesNumber(const Attribute* a) {
  if (a->isCompound()) return false;
  return a->kind == AttrKind::Numeric || a->kind == AttrKind::Enum ||
         (a->kind == AttrKind::Unit && !isTime(a));
}

// A time feeding a plain number goes through a new timeToUnitConversion node.
bool insertTimeConversion(const PlugRef& source, const PlugRef& destination, MStatus* result) {
  if (!isTime(source.attr) || !takesNumber(destination.attr)) return false;
  Scene& scene = Scene::current();
  NodePtr conversion = scene.createNode(Registry::instance().findClass("timeToUnitConversion"), "", result);
  if (!conversion) return true;
  Node* c = conversion.get();
  *result = scene.connect(source, PlugRef{c, attributeOf(toUnitInput), Indices()});
  if (*result) *result = scene.connect(PlugRef{c, attributeOf(toUnitOutput), Indices()}, destination);
  if (!*result) scene.deleteNode(c);
  return true;
}

void makeTimeNode() {
  resetTimeState();
  NodePtr node = Scene::current().createNode(Registry::instance().findClass("time"), "time1");
  if (!node) return;
  node->isDefaultNode = true;
  MTime now = currentTime();
  Scene::current().setValue(PlugRef{node.get(), attributeOf(timeOutTime), Indices()},
                            TimeValue{now.value(), static_cast<int>(now.unit())});
}

const bool registeredTimeNodes = [] {
  registerBuiltinModule(20, [] {
    defineBuiltinType(
        "time", MFn::kTime, "node", [] { return static_cast<MPxNode*>(new TimeNode); },
        [](NodeClass& cls) {
          MFnUnitAttribute u;
          timeOutTime = u.create("outTime", "o", MFnUnitAttribute::kTime, 0.0);
          // Only the host drives it, and a scene file restores the time through currentTime.
          u.setWritable(false);
          u.setStorable(false);
          addTimeNodesAttribute(cls, timeOutTime);
        });
    defineBuiltinType(
        "unitConversion", MFn::kUnitConversion, "node",
        [] { return static_cast<MPxNode*>(new ConversionNode<&unitInput, &unitOutput, &unitFactor>); },
        [](NodeClass& cls) { conversionAttributes(cls, false, &unitInput, &unitOutput, &unitFactor); });
    defineBuiltinType(
        "timeToUnitConversion", MFn::kTimeToUnitConversion, "node",
        [] { return static_cast<MPxNode*>(new ConversionNode<&toUnitInput, &toUnitOutput, &toUnitFactor>); },
        [](NodeClass& cls) { conversionAttributes(cls, true, &toUnitInput, &toUnitOutput, &toUnitFactor); });
    Scene::current().defaultNodeMakers.push_back(makeTimeNode);
    Scene::current().connectHooks.push_back(insertTimeConversion);
  });
  return true;
}();

}  // namespace

MObject timeNode() {
  Scene& scene = Scene::current();
  Node* n = scene.findNode("time1");
  if (n && n->cls()->fnType == MFn::kTime) return mhost::objectHandle(scene.shared(n));
  for (const NodePtr& node : scene.nodes()) {
    if (node->cls()->fnType == MFn::kTime) return mhost::objectHandle(node);
  }
  return MObject();
}

}  // namespace mhost
