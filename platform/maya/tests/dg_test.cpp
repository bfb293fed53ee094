// The dependency graph: attribute kinds and flags, plugs, dirtiness, compute on pull and
// connections, on node types registered in-process.

#include <maya/MArrayDataBuilder.h>
#include <maya/MDGModifier.h>
#include <maya/MDataBlock.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnStringData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MPlugArray.h>
#include <maya/MPxNode.h>
#include <maya/MTime.h>
#include <mayahost/Access.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "HostTestSupport.h"

using hosttest::create;
using hosttest::plug;

namespace {

// ---- a node with one attribute of every kind ----

struct Kinds : public MPxNode {
  static void* creator() { return new Kinds; }
  static MStatus initialize();
  // Handles to the attributes, filled once by initialize and shared by every node of the type. The
  // tests use a few of them directly, such as recordWeight and weights, to step from an element
  // plug to its child.
  static MObject flag, small, count, ratio, amount, mode, label, xform, offset, offsetX, offsetY, offsetZ, tint,
      when, samples, records, recordWeight, recordLabel, weightList, weights, hiddenNote, lateChild, lateParent;
};
MObject Kinds::flag, Kinds::small, Kinds::count, Kinds::ratio, Kinds::amount, Kinds::mode, Kinds::label,
    Kinds::xform, Kinds::offset, Kinds::offsetX, Kinds::offsetY, Kinds::offsetZ, Kinds::tint, Kinds::when,
    Kinds::samples, Kinds::records, Kinds::recordWeight, Kinds::recordLabel, Kinds::weightList, Kinds::weights,
    Kinds::hiddenNote, Kinds::lateChild, Kinds::lateParent;

// Each function set is reused, and every create call attaches it to the new attribute. Setters
// such as setArray or setKeyable therefore have to run after their own attribute's create and
// before the next one, or they would change a different attribute.
MStatus Kinds::initialize() {
  MFnNumericAttribute n;
  MFnTypedAttribute t;
  MFnEnumAttribute e;
  MFnCompoundAttribute c;
  MFnMatrixAttribute m;
  MFnUnitAttribute u;
  flag = n.create("flag", "fl", MFnNumericData::kBoolean, 1);
  addAttribute(flag);
  small = n.create("small", "sm", MFnNumericData::kShort, 3);
  addAttribute(small);
  count = n.create("count", "ct", MFnNumericData::kInt, 7);
  n.setKeyable(true);
  addAttribute(count);
  ratio = n.create("ratio", "ra", MFnNumericData::kFloat, 0.25);
  n.setMin(0.0);
  n.setMax(1.0);
  addAttribute(ratio);
  amount = n.create("amount", "am", MFnNumericData::kDouble, -2.5);
  addAttribute(amount);
  mode = e.create("mode", "mo", 1);
  e.addField("off", 0);
  e.addField("on", 1);
  addAttribute(mode);
  MFnStringData sd;
  // A string attribute takes its default as a data object rather than a plain string, so one
  // holding "abc" is built first.
  label = t.create("label", "lb", MFnData::kString, sd.create("abc"));
  addAttribute(label);
  xform = m.create("xform", "xf");
  addAttribute(xform);
  // The three children get distinct defaults, 1, 2 and 3, so a test that reads the wrong child
  // sees a wrong number. They are not added one by one: adding offset brings them along.
  offsetX = n.create("offsetX", "ofx", MFnNumericData::kFloat, 1.0);
  offsetY = n.create("offsetY", "ofy", MFnNumericData::kFloat, 2.0);
  offsetZ = n.create("offsetZ", "ofz", MFnNumericData::kFloat, 3.0);
  offset = n.create("offset", "of", offsetX, offsetY, offsetZ);
  addAttribute(offset);
  tint = n.createColor("tint", "tn");
  addAttribute(tint);
  when = u.create("when", "wh", MFnUnitAttribute::kTime, 12.0);
  addAttribute(when);
  // The default of 1.5 is deliberately not zero, so reading an element that was never set can be
  // told apart from reading a zeroed value.
  samples = n.create("samples", "sa", MFnNumericData::kDouble, 1.5);
  n.setArray(true);
  addAttribute(samples);
  recordWeight = n.create("recordWeight", "rw", MFnNumericData::kFloat, 1.0);
  recordLabel = t.create("recordLabel", "rl", MFnData::kString);
  // The compound has to be created before addChild, because c is attached to its attribute by that
  // call. The children keep their own types, here a float and a string, under one array of
  // records.
  records = c.create("records", "rec");
  c.addChild(recordWeight);
  c.addChild(recordLabel);
  c.setArray(true);
  addAttribute(records);
  // An array inside an array compound, which gives plugs with two indices such as
  // weightList[1].weights[4]. setArray on n must come before c is used for the parent's own flag,
  // since each function set marks just the attribute it holds.
  weights = n.create("weights", "w", MFnNumericData::kDouble, 0.0);
  n.setArray(true);
  weightList = c.create("weightList", "wl");
  c.addChild(weights);
  c.setArray(true);
  addAttribute(weightList);
  hiddenNote = t.create("hiddenNote", "hn", MFnData::kString);
  t.setHidden(true);
  t.setStorable(false);
  addAttribute(hiddenNote);
  // A child added on its own before its compound (the compound then adopts it).
  lateChild = n.create("lateChild", "lc", MFnNumericData::kInt, 4);
  addAttribute(lateChild);
  lateParent = c.create("lateParent", "lpa");
  c.addChild(lateChild);
  addAttribute(lateParent);
  return MS::kSuccess;
}

// ---- a chain of computed values, with counters ----

std::atomic<int> midComputes{0}, outComputes{0}, vecComputes{0}, listComputes{0};

// A node whose results are easy to work out by hand: mid is in + 1, out is mid * 10, outVec is
// (in, 2 in, 3 in), and outList holds size elements of i * 0.5. listIn takes no part in any
// computation and serves as an array destination for connections.
struct Chain : public MPxNode {
  static void* creator() { return new Chain; }
  static MStatus initialize();
  // The host calls this for a plug that is dirty when pulled. A branch counts its run where a
  // counter exists, reads inputs through the data block, writes the output and marks it clean;
  // without the last step the next read would compute again and the counters would climb.
  MStatus compute(const MPlug& p, MDataBlock& block) override {
    if (p == mid) {
      ++midComputes;
      block.outputValue(mid).set(block.inputValue(in).asDouble() + 1.0);
      block.setClean(p);
      return MS::kSuccess;
    }
    if (p == out) {
      ++outComputes;
      // Asking the block for mid pulls it, so a dirty mid is computed from inside this call. With
      // in at 2, mid becomes 3 and out becomes 30, and both counters go up by one.
      block.outputValue(out).set(block.inputValue(mid).asDouble() * 10.0);
      block.setClean(p);
      return MS::kSuccess;
    }
    // Answers for the compound only; the host must retry with the parent for a child.
    if (p == outVec) {
      ++vecComputes;
      double v = block.inputValue(in).asDouble();
      block.outputValue(outVec).set(v, 2 * v, 3 * v);
      block.setClean(p);
      return MS::kSuccess;
    }
    if (p == sinceFrames) {
      // The time is turned into a plain number in the current UI unit, the same unit the tests use
      // when they set since.
      block.outputValue(sinceFrames).set(block.inputValue(since).asTime().as(MTime::uiUnit()));
      block.setClean(p);
      return MS::kSuccess;
    }
    if (p == outList) {
      ++listComputes;
      int n = block.inputValue(size).asInt();
      MArrayDataHandle h = block.outputArrayValue(outList);
      // The builder starts empty instead of from the existing elements, so setting it on the
      // handle replaces the whole array. Shrinking size from 4 to 2 thus drops elements 2 and 3.
      MArrayDataBuilder b(&block, outList, n);
      for (int i = 0; i < n; ++i) b.addElement(i).set(i * 0.5);
      h.set(b);
      // Cleans the elements along with the array, so reading outList[3] after the array was
      // evaluated does not start another compute.
      h.setAllClean();
      return MS::kSuccess;
    }
    // Tells the host that this plug is not handled here. For outVecY this is the answer that makes
    // the host try again with outVec, and no counter has been touched by then.
    return MS::kUnknownParameter;
  }
  static MObject in, mid, out, outVec, outVecX, outVecY, outVecZ, size, outList, listIn, since, sinceFrames;
};
MObject Chain::in, Chain::mid, Chain::out, Chain::outVec, Chain::outVecX, Chain::outVecY, Chain::outVecZ,
    Chain::size, Chain::outList, Chain::listIn, Chain::since, Chain::sinceFrames;

// Attributes are added before the attributeAffects calls that name them, since a relation needs
// both ends on the node type. Outputs are marked not storable because they can be recomputed from
// their inputs.
MStatus Chain::initialize() {
  MFnNumericAttribute n;
  in = n.create("in", "i", MFnNumericData::kDouble, 0.0);
  addAttribute(in);
  mid = n.create("mid", "md", MFnNumericData::kDouble, 0.0);
  n.setStorable(false);
  addAttribute(mid);
  out = n.create("out", "o", MFnNumericData::kDouble, 0.0);
  n.setStorable(false);
  addAttribute(out);
  outVec = n.create("outVec", "ov", MFnNumericData::k3Double, 0.0);
  n.setStorable(false);
  addAttribute(outVec);
  size = n.create("size", "sz", MFnNumericData::kInt, 0);
  addAttribute(size);
  outList = n.create("outList", "ol", MFnNumericData::kDouble, 0.0);
  n.setArray(true);
  n.setStorable(false);
  // Needed for compute to build the array through an MArrayDataBuilder.
  n.setUsesArrayDataBuilder(true);
  addAttribute(outList);
  listIn = n.create("listIn", "li", MFnNumericData::kDouble, 0.0);
  n.setArray(true);
  addAttribute(listIn);
  // The relations follow what compute reads. There is none from in to out directly: a change to in
  // reaches out through mid, so the tests also depend on dirtiness passing along the chain.
  attributeAffects(in, mid);
  attributeAffects(mid, out);
  attributeAffects(in, outVec);
  MFnUnitAttribute u;
  since = u.create("since", "snc", MFnUnitAttribute::kTime, 12.0);
  addAttribute(since);
  sinceFrames = n.create("sinceFrames", "sncf", MFnNumericData::kDouble, 0.0);
  n.setStorable(false);
  addAttribute(sinceFrames);
  attributeAffects(size, outList);
  attributeAffects(since, sinceFrames);
  return MS::kSuccess;
}

// A type whose only hold on its attribute is the type itself.
struct ShortLived : public MPxNode {
  static void* creator() { return new ShortLived; }
  static MStatus initialize() {
    MFnNumericAttribute n;
    return addAttribute(n.create("count", "ct", MFnNumericData::kInt, 3));
  }
};

// Both node types are registered once for the whole suite, while each test starts from a fresh
// scene. Tests can therefore reuse node names such as "a" and "k" without clashes.
class DgTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    plugin_ = hosttest::openSuitePlugin("dgTests");
    MFnPlugin fn(*plugin_, "tests", "1", "Any");
    ASSERT_TRUE(fn.registerNode("KindsNode", MTypeId(0x00071001), Kinds::creator, Kinds::initialize));
    ASSERT_TRUE(fn.registerNode("ChainNode", MTypeId(0x00071002), Chain::creator, Chain::initialize));
  }
  static void TearDownTestSuite() { hosttest::closeSuitePlugin(plugin_); }
  void SetUp() override {
    hosttest::freshScene();
    // The counters are shared by all Chain nodes and outlive a test, so they are zeroed here;
    // otherwise the exact counts expected below would depend on which tests ran before.
    midComputes = outComputes = vecComputes = listComputes = 0;
  }
  static MObject* plugin_;
};
MObject* DgTest::plugin_ = nullptr;

// One row of the table of expected attribute facts. The rows are filled by position, so the order
// of the three flags, storable, hidden, keyable, must stay in step with the table.
struct AttrCase {
  const char* longName;
  const char* shortName;
  double defaultValue;
  bool storable;
  bool hidden;
  bool keyable;
};

TEST_F(DgTest, AttributesAnswerToLongAndShortNamesWithTheirDefaultsAndFlags) {
  MObject node = create("KindsNode", "k");
  const AttrCase cases[] = {
      {"flag", "fl", 1, true, false, false},     {"small", "sm", 3, true, false, false},
      {"count", "ct", 7, true, false, true},     {"ratio", "ra", 0.25, true, false, false},
      {"amount", "am", -2.5, true, false, false}, {"mode", "mo", 1, true, false, false},
      {"offsetY", "ofy", 2, true, false, false}, {"lateChild", "lc", 4, true, false, false},
  };
  for (const AttrCase& c : cases) {
    SCOPED_TRACE(c.longName);
    MPlug byLong = plug(node, c.longName);
    MPlug byShort = plug(node, c.shortName);
    ASSERT_FALSE(byLong.isNull());
    EXPECT_TRUE(byLong == byShort);
    // asDouble converts from boolean, short, int, float and enum alike, so a single column of
    // doubles can hold the default of every row.
    EXPECT_DOUBLE_EQ(byLong.asDouble(), c.defaultValue);
    MFnAttribute fa(byLong.attribute());
    EXPECT_EQ(fa.isStorable(), c.storable);
    EXPECT_EQ(fa.isHidden(), c.hidden);
    EXPECT_EQ(fa.isKeyable(), c.keyable);
    EXPECT_TRUE(fa.isReadable());
    EXPECT_TRUE(fa.isWritable());
  }
  EXPECT_EQ(plug(node, "label").asString(), "abc");
  EXPECT_TRUE(MFnAttribute(plug(node, "hn").attribute()).isHidden());
  EXPECT_FALSE(MFnAttribute(plug(node, "hn").attribute()).isStorable());
  EXPECT_TRUE(MFnAttribute(plug(node, "tint").attribute()).isUsedAsColor());
  // createColor makes the three channel children itself, named after the parent with R, G and B
  // added.
  EXPECT_FALSE(plug(node, "tintG").isNull());
  MTime t;
  ASSERT_TRUE(plug(node, "when").getValue(t));
  EXPECT_EQ(t.value(), 12.0);
  // A matrix attribute created without a default starts as the identity, which is also what a
  // default-built MMatrix holds.
  MFnMatrixData md(plug(node, "xform").asMObject());
  EXPECT_TRUE(md.matrix() == MMatrix());
  EXPECT_TRUE(plug(node, "noSuchAttribute").isNull());
}

TEST_F(DgTest, ValuesAreStoredAsTheAttributeTypeHoldsThem) {
  MObject node = create("KindsNode");
  MPlug small = plug(node, "small");
  // The set succeeds although 40000 does not fit in a short. The value wraps to 16 bits: 40000 -
  // 65536 = -25536.
  ASSERT_TRUE(small.setInt(40000));
  EXPECT_EQ(small.asShort(), -25536);
  MPlug ratio = plug(node, "ratio");
  ratio.setDouble(0.1);
  // The value passes through a float, so it comes back as the float nearest to 0.1 and not as the
  // double that was set. Comparing with 0.1 itself would fail.
  EXPECT_EQ(ratio.asDouble(), static_cast<double>(0.1f));
  MPlug flag = plug(node, "flag");
  flag.setInt(5);
  EXPECT_EQ(flag.asInt(), 1);
  MPlug label = plug(node, "label");
  label.setString("hello \"there\"");
  EXPECT_EQ(label.asString(), "hello \"there\"");
  // A compound or a whole array is not a value.
  EXPECT_FALSE(plug(node, "offset").setDouble(1.0));
  EXPECT_FALSE(plug(node, "samples").setDouble(1.0));
}

// Covers the two ways to index an array plug. A logical index names an element whether or not it
// exists, while a physical index counts through the existing ones.
TEST_F(DgTest, ArrayElementsAreSparseAndUnsetElementsReadTheDefault) {
  MObject node = create("KindsNode", "k");
  MPlug samples = plug(node, "samples");
  EXPECT_EQ(samples.numElements(), 0u);
  EXPECT_EQ(samples.elementByLogicalIndex(9).asDouble(), 1.5);
  EXPECT_EQ(samples.numElements(), 0u);  // reading does not make the element
  // Index 7 is set before index 2 so that the checks below can tell sorting by logical index from
  // insertion order: physical 0 is logical 2, and physical 1 is logical 7 with its value of 2.0.
  samples.elementByLogicalIndex(7).setDouble(2.0);
  samples.elementByLogicalIndex(2).setDouble(3.0);
  ASSERT_EQ(samples.numElements(), 2u);
  EXPECT_EQ(samples.elementByPhysicalIndex(0).logicalIndex(), 2u);
  EXPECT_EQ(samples.elementByPhysicalIndex(1).asDouble(), 2.0);
  MIntArray indices;
  samples.getExistingArrayAttributeIndices(indices);
  EXPECT_EQ(mhost::itemsOf(indices), (std::vector<int>{2, 7}));

  MPlug rec = plug(node, "records").elementByLogicalIndex(3);
  MPlug weight = rec.child(Kinds::recordWeight);
  EXPECT_EQ(weight.asFloat(), 1.0f);
  weight.setFloat(0.5f);
  EXPECT_EQ(weight.name(), "k.records[3].recordWeight");
  EXPECT_EQ(weight.partialName(), "rec[3].rw");
  MPlug w = plug(node, "weightList").elementByLogicalIndex(1).child(Kinds::weights).elementByLogicalIndex(4);
  w.setDouble(0.75);
  EXPECT_EQ(w.name(), "k.weightList[1].weights[4]");
  // child(0) reaches the same nested array as child(Kinds::weights), since weights is the first
  // child of the compound.
  EXPECT_EQ(plug(node, "weightList").elementByLogicalIndex(1).child(0).numElements(), 1u);
  EXPECT_EQ(plug(node, "weightList").elementByLogicalIndex(1).child(0).elementByLogicalIndex(4).asDouble(), 0.75);
  // Nothing was set under weightList[0], so its nested array is empty: each parent element has its
  // own set of weights.
  EXPECT_EQ(plug(node, "weightList").elementByLogicalIndex(0).child(0).numElements(), 0u);
}

// initialize adds lateChild to the type both alone and through lateParent. It must be listed a
// single time and behave as a child, with one value seen from either path.
TEST_F(DgTest, ChildAddedBeforeItsCompoundIsAdoptedOnce) {
  MObject node = create("KindsNode");
  MFnDependencyNode fn(node);
  int seen = 0;
  for (unsigned int i = 0; i < fn.attributeCount(); ++i) {
    if (MFnAttribute(fn.attribute(i)).name() == "lateChild") ++seen;
  }
  EXPECT_EQ(seen, 1);
  MPlug child = plug(node, "lateChild");
  EXPECT_TRUE(child.isChild());
  EXPECT_EQ(child.parent().name(), MString(fn.name()) + ".lateParent");
  child.setInt(9);
  EXPECT_EQ(plug(node, "lateParent").child(0).asInt(), 9);
}

TEST_F(DgTest, DynamicAttributesFollowTheStaticOnesAndCanBeRemoved) {
  MObject node = create("KindsNode");
  MFnDependencyNode fn(node);
  unsigned int before = fn.attributeCount();
  MFnNumericAttribute n;
  MObject extra = n.create("extraValue", "ev", MFnNumericData::kDouble, 4.0);
  ASSERT_TRUE(fn.addAttribute(extra));
  EXPECT_EQ(fn.attributeCount(), before + 1);
  // Dynamic attributes are indexed after the static ones, so the first one added takes the index
  // equal to the old count.
  EXPECT_TRUE(fn.attribute(before) == extra);
  EXPECT_EQ(fn.attributeClass(extra), MFnDependencyNode::kLocalDynamicAttr);
  EXPECT_EQ(fn.attributeClass(Kinds::count), MFnDependencyNode::kNormalAttr);
  EXPECT_EQ(plug(node, "ev").asDouble(), 4.0);
  EXPECT_TRUE(MFnAttribute(extra).isDynamic());
  // Only the long name collides with a static attribute, as "zz" is free. That is enough for the
  // add to be refused.
  MObject clash = n.create("count", "zz", MFnNumericData::kInt, 0);
  EXPECT_FALSE(fn.addAttribute(clash));
  ASSERT_TRUE(fn.removeAttribute(extra));
  EXPECT_EQ(fn.attributeCount(), before);
  EXPECT_TRUE(plug(node, "extraValue").isNull());
}

TEST_F(DgTest, ManyDynamicAttributesAnswerToBothNamesAroundARemoval) {
  MObject node = create("KindsNode");
  MFnDependencyNode fn(node);
  MFnNumericAttribute n;
  const int count = 40;  // enough names for the node's table to grow several times
  for (int i = 0; i < count; ++i) {
    const std::string longName = "setting" + std::to_string(i), shortName = "s" + std::to_string(i);
    // The default of each attribute is its own number, so reading a plug shows whether the lookup
    // found the right attribute and not merely some attribute.
    ASSERT_TRUE(fn.addAttribute(n.create(longName.c_str(), shortName.c_str(), MFnNumericData::kInt, i)));
  }
  // One removal finds its attribute by the long name and the other by the short name. Either way
  // both names must stop answering, and the neighbours must still be found.
  ASSERT_TRUE(fn.removeAttribute(fn.attribute("setting7")));
  ASSERT_TRUE(fn.removeAttribute(fn.attribute("s30")));
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    const std::string longName = "setting" + std::to_string(i), shortName = "s" + std::to_string(i);
    const bool removed = i == 7 || i == 30;
    MPlug byLong = plug(node, longName.c_str());
    EXPECT_EQ(byLong.isNull(), removed);
    EXPECT_EQ(plug(node, shortName.c_str()).isNull(), removed);
    if (!removed) {
      EXPECT_TRUE(byLong == plug(node, shortName.c_str()));
      EXPECT_EQ(byLong.asInt(), i);
    }
  }
  // The type's own names still come first, and a removed name can be taken again.
  EXPECT_EQ(plug(node, "ct").asInt(), 7);
  // The new default of 70 differs from the old 7, which proves that "s7" leads to the new
  // attribute and not to a leftover of the removed one.
  ASSERT_TRUE(fn.addAttribute(n.create("setting7", "s7", MFnNumericData::kInt, 70)));
  EXPECT_EQ(plug(node, "s7").asInt(), 70);
}

TEST_F(DgTest, APlugOutlivesItsAttributeAndItsNodeType) {
  // A plug kept across the removal of its dynamic attribute still reads without touching freed
  // memory, and still names its attribute.
  MObject node = create("KindsNode");
  MFnDependencyNode fn(node);
  ASSERT_TRUE(fn.addAttribute(MFnNumericAttribute().create("extraValue", "ev", MFnNumericData::kDouble, 4.0)));
  MPlug kept = plug(node, "extraValue");
  ASSERT_TRUE(fn.removeAttribute(fn.attribute("extraValue")));
  EXPECT_EQ(kept.asDouble(), 4.0);
  EXPECT_EQ(MFnAttribute(kept.attribute()).name(), "extraValue");

  // A plug and an attribute handle kept while their node type goes away with its plug-in.
  MObject owner = mhost::makeInProcessPlugin("shortLived");
  ASSERT_TRUE(MFnPlugin(owner).registerNode("ShortLived", MTypeId(0x00071003), ShortLived::creator,
                                                ShortLived::initialize));
  MObject lived = create("ShortLived");
  MPlug count = plug(lived, "count");
  EXPECT_EQ(count.asInt(), 3);
  // Taken while the type still exists. After the retirement the node and its plug turn null and
  // the plug reads 0, but this handle keeps the attribute itself alive, so its name can still be
  // read.
  MObject attribute = count.attribute();
  mhost::retireInProcessPlugin(owner);
  EXPECT_TRUE(lived.isNull());
  EXPECT_TRUE(count.isNull());
  EXPECT_EQ(count.asInt(), 0);
  EXPECT_EQ(MFnAttribute(attribute).name(), "count");
}

// Follows the counters through repeated pulls. With in at 2 the result is (2 + 1) * 10 = 30, and
// the second read is served from the clean value without a compute.
TEST_F(DgTest, OutputsComputeOnceUntilAnInputChangesEvenToTheSameValue) {
  MObject node = create("ChainNode");
  MPlug out = plug(node, "out");
  MPlug in = plug(node, "in");
  in.setDouble(2.0);
  EXPECT_EQ(out.asDouble(), 30.0);
  EXPECT_EQ(out.asDouble(), 30.0);
  EXPECT_EQ(outComputes, 1);
  EXPECT_EQ(midComputes, 1);
  in.setDouble(2.0);  // an unchanged value still dirties what it affects
  EXPECT_EQ(out.asDouble(), 30.0);
  EXPECT_EQ(outComputes, 2);
  in.setDouble(4.0);
  // This read computes mid for the third time. The pull of out that follows finds mid clean and
  // reuses it, so midComputes ends at 3 and not 4.
  EXPECT_EQ(plug(node, "mid").asDouble(), 5.0);
  EXPECT_EQ(out.asDouble(), 50.0);
  EXPECT_EQ(midComputes, 3);
}

TEST_F(DgTest, AComputeReadsAnUnsetTimeAttributeAsItsDefault) {
  MObject node = MFnDependencyNode().create("ChainNode");
  // since has not been set, so the data block has to hand compute the default of 12 when no value
  // is held for it.
  EXPECT_EQ(MPlug(node, Chain::sinceFrames).asDouble(), 12.0);
  MPlug(node, Chain::since).setMTime(MTime(30.0, MTime::uiUnit()));
  EXPECT_EQ(MPlug(node, Chain::sinceFrames).asDouble(), 30.0);
}

TEST_F(DgTest, AChildPlugThatComputeDoesNotAnswerIsComputedThroughItsParent) {
  MObject node = create("ChainNode");
  plug(node, "in").setDouble(1.5);
  EXPECT_EQ(plug(node, "outVecY").asDouble(), 3.0);
  EXPECT_EQ(plug(node, "outVecZ").asDouble(), 4.5);
  // One compute of the parent cleans all its children, so reading Z after Y costs nothing more: 2
  // * 1.5 = 3 and 3 * 1.5 = 4.5 come from the same run.
  EXPECT_EQ(vecComputes, 1);
}

TEST_F(DgTest, ArrayOutputsAreReplacedWholeByABuilder) {
  MObject node = create("ChainNode");
  MPlug list = plug(node, "outList");
  plug(node, "size").setInt(4);
  // evaluateNumElements brings the array up to date before counting. Setting size only marks
  // outList dirty.
  EXPECT_EQ(list.evaluateNumElements(), 4u);
  EXPECT_EQ(list.elementByLogicalIndex(3).asDouble(), 1.5);
  plug(node, "size").setInt(2);
  EXPECT_EQ(list.evaluateNumElements(), 2u);
  EXPECT_EQ(listComputes, 2);
}

TEST_F(DgTest, ConnectionsCarryValuesAndDirtinessDownstream) {
  MObject a = create("ChainNode", "a");
  MObject b = create("ChainNode", "b");
  mhost::Scene& scene = mhost::Scene::current();
  ASSERT_TRUE(scene.connect(mhost::plugRefOf(plug(a, "out")), mhost::plugRefOf(plug(b, "in"))));
  plug(a, "in").setDouble(1.0);
  EXPECT_EQ(plug(b, "out").asDouble(), 210.0);  // ((1+1)*10 + 1) * 10
  // One pull at the end of the chain computes out once on each of the two nodes. The second read
  // leaves the count at 2, so the connected input also counts as clean.
  EXPECT_EQ(outComputes, 2);
  EXPECT_EQ(plug(b, "out").asDouble(), 210.0);
  EXPECT_EQ(outComputes, 2);
  plug(a, "in").setDouble(0.0);
  // The change on a has to cross the connection: (0 + 1) * 10 = 10 arrives at b.in, and (10 + 1) *
  // 10 = 110 comes out.
  EXPECT_EQ(plug(b, "out").asDouble(), 110.0);
  EXPECT_TRUE(plug(b, "in").isDestination());
  EXPECT_TRUE(plug(a, "out").isSource());
  // A destination takes one source, and is not set from outside while connected.
  EXPECT_FALSE(scene.connect(mhost::plugRefOf(plug(a, "mid")), mhost::plugRefOf(plug(b, "in"))));
  EXPECT_FALSE(plug(b, "in").setDouble(5.0));
  MPlugArray sources;
  plug(b, "in").connectedTo(sources, true, false);
  ASSERT_EQ(sources.length(), 1u);
  EXPECT_EQ(sources[0].name(), "a.out");
  // A broken connection leaves the destination with the last value it had.
  plug(a, "in").setDouble(3.0);
  ASSERT_TRUE(scene.disconnect(mhost::plugRefOf(plug(a, "out")), mhost::plugRefOf(plug(b, "in"))));
  EXPECT_EQ(plug(b, "in").asDouble(), 40.0);
  EXPECT_TRUE(plug(b, "in").setDouble(5.0));
  EXPECT_EQ(plug(b, "out").asDouble(), 60.0);
}

TEST_F(DgTest, ArrayElementsAndCompoundsConnect) {
  MObject a = create("ChainNode", "a");
  MObject b = create("ChainNode", "b");
  mhost::Scene& scene = mhost::Scene::current();
  ASSERT_TRUE(scene.connect(mhost::plugRefOf(plug(a, "out")),
                            mhost::plugRefOf(plug(b, "listIn").elementByLogicalIndex(3))));
  plug(a, "in").setDouble(0.5);
  EXPECT_EQ(plug(b, "listIn").elementByLogicalIndex(3).asDouble(), 15.0);
  EXPECT_EQ(plug(b, "listIn").elementByLogicalIndex(3).name(), "b.listIn[3]");
  MObject k1 = create("KindsNode", "k1");
  MObject k2 = create("KindsNode", "k2");
  // Connecting the compounds carries their children too. Setting offsetZ on k1 shows up in k2,
  // while offsetX still reads its default of 1.
  ASSERT_TRUE(scene.connect(mhost::plugRefOf(plug(k1, "offset")), mhost::plugRefOf(plug(k2, "offset"))));
  plug(k1, "offsetZ").setFloat(9.0f);
  EXPECT_EQ(plug(k2, "offsetZ").asFloat(), 9.0f);
  EXPECT_EQ(plug(k2, "offsetX").asFloat(), 1.0f);
  // Mismatched shapes do not connect.
  EXPECT_FALSE(scene.connect(mhost::plugRefOf(plug(k1, "offset")), mhost::plugRefOf(plug(k2, "amount"))));
  EXPECT_FALSE(scene.connect(mhost::plugRefOf(plug(k1, "label")), mhost::plugRefOf(plug(k2, "amount"))));
}

TEST_F(DgTest, DeletingASourceKeepsTheDestinationUsable) {
  MObject a = create("ChainNode", "a");
  MObject b = create("ChainNode", "b");
  ASSERT_TRUE(
      mhost::Scene::current().connect(mhost::plugRefOf(plug(a, "out")), mhost::plugRefOf(plug(b, "in"))));
  plug(a, "in").setDouble(1.0);
  EXPECT_EQ(plug(b, "out").asDouble(), 210.0);
  // Taken before the deletion to show what happens to a plug that outlives its node: it turns null
  // and reads 0. The deletion also frees b.in, which can then be set by hand, giving (1 + 1) * 10
  // = 20.
  MPlug stale = plug(a, "out");
  ASSERT_TRUE(mhost::Scene::current().deleteNode(mhost::nodeOf(a)));
  EXPECT_TRUE(stale.isNull());
  EXPECT_EQ(stale.asDouble(), 0.0);
  EXPECT_FALSE(plug(b, "in").isDestination());
  EXPECT_TRUE(plug(b, "in").setDouble(1.0));
  EXPECT_EQ(plug(b, "out").asDouble(), 20.0);
}

// A taken name gets a number at its end, or has its existing number raised: the second "probe"
// becomes probe1 and the second "probe7" becomes probe8. A node created without a name takes its
// type name plus a number, and a rename follows the same rule, so probe8, being in use, yields
// probe9.
TEST_F(DgTest, NamesClashByTheHostRule) {
  MObject a = create("ChainNode", "probe");
  MObject b = create("ChainNode", "probe");
  MObject c = create("ChainNode", "probe7");
  MObject d = create("ChainNode", "probe7");
  MObject e = create("ChainNode");
  EXPECT_EQ(MFnDependencyNode(a).name(), "probe");
  EXPECT_EQ(MFnDependencyNode(b).name(), "probe1");
  EXPECT_EQ(MFnDependencyNode(c).name(), "probe7");
  EXPECT_EQ(MFnDependencyNode(d).name(), "probe8");
  EXPECT_EQ(MFnDependencyNode(e).name(), "ChainNode1");
  EXPECT_EQ(MFnDependencyNode(a).setName("probe8"), "probe9");
}

// Whether the node keeps a store for the plug's top-level attribute.
bool keepsStore(const MPlug& p) {
  // The plug must belong to a live node, because the reference is followed without a check. The
  // front of the attribute's path is its top-level ancestor, so a child such as offsetY answers
  // for the whole of offset.
  const mhost::PlugRef& ref = mhost::Access::ref(p);
  return ref.node->topStore(ref.attr->path.front()) != nullptr;
}

// Creating and reading must leave a node without stores, while setting, connecting or computing
// makes one for the attributes concerned and no others. The same plugs are checked when new and
// again after being read.
TEST_F(DgTest, ANodeKeepsNoStoreForAPlugUntilItIsSetConnectedOrComputed) {
  MObject k = create("KindsNode", "k");
  MObject chain = create("ChainNode", "c");
  MObject feed = create("ChainNode", "f");
  MObject fed = create("ChainNode", "d");
  struct Case {
    MObject node;
    const char* plug;
  };
  const Case plugs[] = {{k, "count"}, {k, "offset"}, {k, "samples"}, {k, "records"}, {chain, "out"}, {chain, "in"}};
  for (const Case& c : plugs) EXPECT_FALSE(keepsStore(plug(c.node, c.plug))) << c.plug << " of a new node";
  // Reads give the defaults and make nothing.
  EXPECT_EQ(plug(k, "count").asInt(), 7);
  EXPECT_EQ(plug(k, "offsetY").asFloat(), 2.0f);
  EXPECT_EQ(plug(k, "samples").numElements(), 0u);
  EXPECT_EQ(plug(chain, "in").asDouble(), 0.0);
  for (const Case& c : plugs) EXPECT_FALSE(keepsStore(plug(c.node, c.plug))) << c.plug << " read";
  // A set value, a set child, a set element, a computed output, a connected input.
  plug(k, "count").setInt(9);
  plug(k, "offsetY").setFloat(5.0f);
  plug(k, "samples").elementByLogicalIndex(3).setDouble(0.5);
  // in is still unset, so out is (0 + 1) * 10 = 10. The pull gives a store to out and also to in,
  // which compute read on the way.
  EXPECT_EQ(plug(chain, "out").asDouble(), 10.0);
  MDGModifier connect;
  ASSERT_TRUE(connect.connect(plug(feed, "out"), plug(fed, "in")));
  ASSERT_TRUE(connect.doIt());
  for (const char* name : {"count", "offset", "samples"}) EXPECT_TRUE(keepsStore(plug(k, name))) << name;
  // records was never touched, and the out of the fed node was never pulled. Being downstream of a
  // new connection is not enough to make a store.
  for (const Case& c : {Case{k, "records"}, Case{fed, "out"}}) EXPECT_FALSE(keepsStore(plug(c.node, c.plug))) << c.plug;
  // The computed output with the input it read, and both ends of the connection.
  for (const Case& c : {Case{chain, "out"}, Case{chain, "in"}, Case{feed, "out"}, Case{fed, "in"}})
    EXPECT_TRUE(keepsStore(plug(c.node, c.plug))) << MFnDependencyNode(c.node).name().asChar() << "." << c.plug;
  EXPECT_EQ(plug(k, "count").asInt(), 9);
  EXPECT_EQ(plug(k, "offsetX").asFloat(), 1.0f) << "the set child's siblings keep their defaults";
  EXPECT_EQ(plug(k, "offsetY").asFloat(), 5.0f);
  EXPECT_EQ(plug(k, "samples").elementByLogicalIndex(3).asDouble(), 0.5);

  // A dynamic attribute the same way.
  MFnNumericAttribute n;
  MObject extra = n.create("extraValue", "ev", MFnNumericData::kDouble, 4.0);
  ASSERT_TRUE(MFnDependencyNode(k).addAttribute(extra));
  EXPECT_FALSE(keepsStore(plug(k, "extraValue")));
  EXPECT_EQ(plug(k, "extraValue").asDouble(), 4.0);
  plug(k, "extraValue").setDouble(6.0);
  EXPECT_TRUE(keepsStore(plug(k, "extraValue")));
  EXPECT_EQ(plug(k, "extraValue").asDouble(), 6.0);
  EXPECT_EQ(plug(k, "count").asInt(), 9);
}

// Sixteen threads ask for the store of the same untouched plug. They must all receive one pointer,
// and it must be the one the node keeps, or a value written through a losing copy would be lost.
TEST_F(DgTest, ThreadsMakingTheSameStoreAtOnceGetOne) {
  MObject node = create("KindsNode");
  const MPlug amount = plug(node, "amount");
  const mhost::PlugRef& ref = mhost::Access::ref(amount);
  std::vector<mhost::PlugStore*> made(16, nullptr);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < made.size(); ++t)
    threads.emplace_back([&ref, &made, t] { made[t] = ref.node->store(ref.attr, ref.indices, true); });
  for (auto& thread : threads) thread.join();
  ASSERT_NE(made[0], nullptr);
  for (mhost::PlugStore* store : made) EXPECT_EQ(store, made[0]);
  EXPECT_EQ(ref.node->topStore(ref.attr), made[0]);
}

TEST_F(DgTest, ConcurrentReadsOfCleanPlugsAgree) {
  std::vector<MObject> nodes;
  for (int i = 0; i < 64; ++i) {
    MObject n = create("ChainNode");
    plug(n, "in").setDouble(i);
    // Pulling here means the readers start with clean plugs, so the test is about concurrent reads
    // and not concurrent computes.
    plug(n, "out").asDouble();  // clean before the readers start
    nodes.push_back(n);
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 16; ++t) {
    readers.emplace_back([&] {
      for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 64; ++i) {
          // The plug is looked up again in every pass, so name lookup runs concurrently along with
          // the read. Node i holds i as its input and must give (i + 1) * 10, a different value
          // per node, which would expose a mix-up between nodes.
          if (MFnDependencyNode(nodes[static_cast<size_t>(i)]).findPlug("out", false).asDouble() != (i + 1) * 10.0)
            ++wrong;
        }
      }
    });
  }
  for (auto& r : readers) r.join();
  // The threads only count mismatches, and the assertion is made once on the main thread after
  // they have all joined.
  EXPECT_EQ(wrong, 0);
}

}  // namespace

namespace {

TEST_F(DgTest, AModifierAppliesItsQueueInOrderAndReportsAFailedStep) {
  MDGModifier mod;
  // createNode returns a usable object at once, before doIt, which is why plugs on a and b can be
  // handed to the steps queued next.
  MObject a = mod.createNode("ChainNode");
  MObject b = mod.createNode("ChainNode");
  ASSERT_FALSE(a.isNull());
  ASSERT_TRUE(mod.connect(plug(a, "out"), plug(b, "in")));
  ASSERT_TRUE(mod.connect(plug(a, "mid"), plug(b, "in")));  // refused when applied: b.in is taken
  ASSERT_TRUE(mod.newPlugValueDouble(plug(a, "in"), 1.0));
  ASSERT_TRUE(mod.renameNode(b, "renamed"));
  // The refused connection makes doIt report failure, but the steps after it still take effect: in
  // becomes 1, giving ((1 + 1) * 10 + 1) * 10 = 210, and b has its new name.
  EXPECT_FALSE(mod.doIt());
  EXPECT_EQ(plug(b, "out").asDouble(), 210.0);
  EXPECT_EQ(MFnDependencyNode(b).name(), "renamed");
  // Deletion is only queued here, so a stays valid until doIt. The second doIt succeeds, so the
  // connection refused earlier is not tried again.
  ASSERT_TRUE(mod.deleteNode(a));
  EXPECT_FALSE(a.isNull());
  EXPECT_TRUE(mod.doIt());
  EXPECT_TRUE(a.isNull());
}

}  // namespace
