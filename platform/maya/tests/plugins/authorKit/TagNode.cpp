#include "TagNode.h"

MTypeId TagNode::id = 0x70001;

TagNode::TagNode() {}
TagNode::~TagNode() {}

void* TagNode::creator()
{
    return new TagNode();
}

MStatus TagNode::initialize()
{
    return MS::kSuccess;
}
