// A test plug-in (not part of the product): nodes whose computes count how often the host runs
// them, to pin the host's pull rules from the outside, the way a real plug-in sees them.

#include <maya/MDataBlock.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MPxNode.h>
#include <maya/MPxTransform.h>
#include <maya/MPxTransformationMatrix.h>
#include <maya/MSelectionList.h>

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

MObject findNode(const MString& name) {
  MSelectionList list;
  if (!list.add(name)) return MObject();
  MObject node;
  list.getDependNode(0, node);
  return node;
}

int bump(MDataBlock& block, const MObject& counter) {
  MDataHandle h = block.outputValue(counter);
  int n = h.asInt() + 1;
  h.set(n);
  return n;
}

class PullProbe : public MPxNode {
 public:
  static void* creator() { return new PullProbe; }
  static MStatus initialize();

  MStatus compute(const MPlug& plug, MDataBlock& block) override {
    if (plug == pingMsg) {
      bump(block, pingCount);
      return MS::kSuccess;  // never marked clean: every pull runs again
    }
    if (plug == cleanMsg) {
      bump(block, cleanCount);
      block.setClean(plug);
      return MS::kSuccess;
    }
    if (plug == output) {
      double in = block.inputValue(input).asDouble();
      block.outputValue(output).set(in * 2.0);
      bump(block, outputCount);
      block.setClean(plug);
      return MS::kSuccess;
    }
    if (plug == relayMsg) {
      bump(block, relayCount);
      MString target = block.inputValue(relayTarget).asString();
      MObject other = findNode(target);
      if (!other.isNull()) {
        MFnDependencyNode fn(other);
        fn.findPlug("_PingMsg", false).asBool();
      }
      return MS::kSuccess;
    }
    return MS::kUnknownParameter;
  }

  static MTypeId id;
  static MObject entryMsg, pingMsg, cleanMsg, relayMsg;
  static MObject input, output, relayTarget;
  static MObject pingCount, cleanCount, outputCount, relayCount;
};

MTypeId PullProbe::id(0x00070001);
MObject PullProbe::entryMsg, PullProbe::pingMsg, PullProbe::cleanMsg, PullProbe::relayMsg;
MObject PullProbe::input, PullProbe::output, PullProbe::relayTarget;
MObject PullProbe::pingCount, PullProbe::cleanCount, PullProbe::outputCount, PullProbe::relayCount;

MObject messageAttribute(const char* longName, const char* shortName) {
  MFnNumericAttribute n;
  MObject a = n.create(longName, shortName, MFnNumericData::kBoolean, 0);
  n.setStorable(false);
  n.setHidden(true);
  MPxNode::addAttribute(a);
  return a;
}

MObject counter(const char* longName, const char* shortName) {
  MFnNumericAttribute n;
  MObject a = n.create(longName, shortName, MFnNumericData::kInt, 0);
  n.setStorable(false);
  MPxNode::addAttribute(a);
  return a;
}

MStatus PullProbe::initialize() {
  entryMsg = messageAttribute("_EntryMsg", "em");
  pingMsg = messageAttribute("_PingMsg", "pm");
  cleanMsg = messageAttribute("_CleanMsg", "cm");
  relayMsg = messageAttribute("_RelayMsg", "rm");
  MFnNumericAttribute n;
  input = n.create("input", "in", MFnNumericData::kDouble, 0.0);
  addAttribute(input);
  output = n.create("output", "out", MFnNumericData::kDouble, 0.0);
  n.setStorable(false);
  n.setWritable(false);
  addAttribute(output);
  MFnTypedAttribute t;
  relayTarget = t.create("relayTarget", "rt", MFnData::kString);
  addAttribute(relayTarget);
  pingCount = counter("pingCount", "pc");
  cleanCount = counter("cleanCount", "cc");
  outputCount = counter("outputCount", "oc");
  relayCount = counter("relayCount", "rc");
  attributeAffects(entryMsg, pingMsg);
  attributeAffects(entryMsg, cleanMsg);
  attributeAffects(entryMsg, relayMsg);
  attributeAffects(input, output);
  return MS::kSuccess;
}

class ProbeLocator : public MPxLocatorNode {
 public:
  static void* creator() { return new ProbeLocator; }
  static MStatus initialize() { return MS::kSuccess; }
  static MTypeId id;
};
MTypeId ProbeLocator::id(0x00070002);

class ProbeMatrix : public MPxTransformationMatrix {
 public:
  static MPxTransformationMatrix* creator() { return new ProbeMatrix; }
};

class ProbeTransform : public MPxTransform {
 public:
  static void* creator() { return new ProbeTransform; }
  static MStatus initialize() { return MS::kSuccess; }
  static MTypeId id;
};
MTypeId ProbeTransform::id(0x00070003);

}  // namespace

PROBE_EXPORT MStatus initializePlugin(MObject object) {
  MFnPlugin plugin(object, "Throng tests", "1.0", "Any");
  MStatus s = plugin.registerNode("PullProbe", PullProbe::id, PullProbe::creator, PullProbe::initialize);
  if (!s) return s;
  s = plugin.registerNode("ProbeLocator", ProbeLocator::id, ProbeLocator::creator, ProbeLocator::initialize,
                          MPxNode::kLocatorNode);
  if (!s) return s;
  return plugin.registerTransform("ProbeTransform", ProbeTransform::id, ProbeTransform::creator,
                                  ProbeTransform::initialize, ProbeMatrix::creator, MTypeId(0x00070004));
}

PROBE_EXPORT MStatus uninitializePlugin(MObject object) {
  MFnPlugin plugin(object);
  MStatus s = plugin.deregisterNode(ProbeTransform::id);
  if (!s) return s;
  s = plugin.deregisterNode(ProbeLocator::id);
  if (!s) return s;
  return plugin.deregisterNode(PullProbe::id);
}
