#pragma once

#include <maya/MPxNode.h>
#include <maya/MTypeId.h>

// A node without attributes of its own: a tag that scripts look for by type.
class TagNode : public MPxNode
{
public:
    TagNode();
    ~TagNode() override;

    static void* creator();
    static MStatus initialize();

    static MTypeId id;
};
