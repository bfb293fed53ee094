#include "LabelNode.h"

#include <maya/MAngle.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MDistance.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnStringData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MPlug.h>
#include <maya/MTime.h>

MTypeId LabelNode::id(0x0007F101);
MObject LabelNode::label;
MObject LabelNode::count;
MObject LabelNode::input;
MObject LabelNode::spin;
MObject LabelNode::reach;
MObject LabelNode::delay;
MObject LabelNode::tint;
MObject LabelNode::output;
MObject LabelNode::text;
MObject LabelNode::turn;

LabelNode::LabelNode() {}
LabelNode::~LabelNode() {}

void* LabelNode::creator()
{
    return new LabelNode();
}

// Every label node carries a note of its own, added when the node is made.
void LabelNode::postConstructor()
{
    MFnTypedAttribute tAttr;
    MObject note = tAttr.create("note", "nt", MFnData::kString);
    MFnDependencyNode fn(thisMObject());
    MStatus status = fn.addAttribute(note);
    CHECK_MSTATUS(status);
}

MStatus LabelNode::compute(const MPlug& plug, MDataBlock& data)
{
    MStatus status;
    if (plug == output) {
        MDataHandle in = data.inputValue(input, &status);
        CHECK_MSTATUS_AND_RETURN_IT(status);
        data.outputValue(output).set(in.asFloat() * 2.0f);
    } else if (plug == text) {
        MString result = data.inputValue(label).asString();
        result += ":";
        result += data.inputValue(count).asInt();
        data.outputValue(text).set(result);
    } else if (plug == turn) {
        double degrees = data.inputValue(spin).asAngle().asDegrees() + data.inputValue(input).asFloat();
        data.outputValue(turn).set(MAngle(degrees, MAngle::kDegrees));
    } else {
        return MS::kUnknownParameter;
    }
    data.setClean(plug);
    return MS::kSuccess;
}

MStatus LabelNode::initialize()
{
    MStatus status;
    MFnTypedAttribute tAttr;
    MFnNumericAttribute nAttr;
    MFnUnitAttribute uAttr;
    MFnStringData stringData;

    label = tAttr.create("label", "lb", MFnData::kString, stringData.create("item"), &status);
    CHECK_MSTATUS_AND_RETURN_IT(status);

    count = nAttr.create("count", "ct", MFnNumericData::kInt, 1);
    nAttr.setMin(0);
    nAttr.setMax(10);
    nAttr.setSoftMax(5);
    nAttr.setKeyable(true);

    input = nAttr.create("input", "in", MFnNumericData::kFloat, 0.0);
    nAttr.setKeyable(true);

    spin = uAttr.create("spin", "sp", MFnUnitAttribute::kAngle, 0.0);
    uAttr.setDefault(MAngle(30.0, MAngle::kDegrees));

    reach = uAttr.create("reach", "rc", MFnUnitAttribute::kDistance, 0.0);
    uAttr.setDefault(MDistance(2.0, MDistance::kMeters));

    delay = uAttr.create("delay", "dl", MFnUnitAttribute::kTime, 0.0);
    uAttr.setDefault(MTime(12.0, MTime::kFilm));

    tint = nAttr.createColor("tint", "ti");
    nAttr.setDefault(1.0f, 0.5f, 0.25f);

    output = nAttr.create("output", "out", MFnNumericData::kFloat, 0.0);
    nAttr.setWritable(false);
    nAttr.setStorable(false);

    text = tAttr.create("text", "tx", MFnData::kString);
    tAttr.setWritable(false);
    tAttr.setStorable(false);

    turn = uAttr.create("turn", "tu", MFnUnitAttribute::kAngle, 0.0);
    uAttr.setWritable(false);
    uAttr.setStorable(false);

    MObject inputs[] = {label, count, input, spin, reach, delay, tint};
    for (unsigned i = 0; i < sizeof(inputs) / sizeof(inputs[0]); ++i) {
        status = addAttribute(inputs[i]);
        CHECK_MSTATUS_AND_RETURN_IT(status);
    }
    CHECK_MSTATUS(addAttribute(output));
    CHECK_MSTATUS(addAttribute(text));
    CHECK_MSTATUS(addAttribute(turn));

    attributeAffects(input, output);
    attributeAffects(label, text);
    attributeAffects(count, text);
    attributeAffects(spin, turn);
    attributeAffects(input, turn);
    return MS::kSuccess;
}
