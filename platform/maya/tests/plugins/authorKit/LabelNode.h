#ifndef AUTHORKIT_LABELNODE_H
#define AUTHORKIT_LABELNODE_H

#include <maya/MPxNode.h>
#include <maya/MTypeId.h>

// A dependency node that labels a number: its text output joins the label and the count, its
// output doubles the input, and its turn output adds the input (in degrees) to its spin.
class LabelNode : public MPxNode {
public:
    LabelNode();
    virtual ~LabelNode();

    virtual void postConstructor();
    virtual MStatus compute(const MPlug& plug, MDataBlock& data);

    static void* creator();
    static MStatus initialize();

    static MTypeId id;
    static MObject label;
    static MObject count;
    static MObject input;
    static MObject spin;
    static MObject reach;
    static MObject delay;
    static MObject tint;
    static MObject output;
    static MObject text;
    static MObject turn;
};

#endif
