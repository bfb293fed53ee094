#ifndef AUTHORKIT_MARKERLOCATOR_H
#define AUTHORKIT_MARKERLOCATOR_H

#include <maya/MPxLocatorNode.h>
#include <maya/MTypeId.h>

// A locator drawn as a cross on the ground with a post of its size: the lead selection in the
// host's lead colour, other selections in the active colour, unselected ones in its own colour.
class MarkerLocator : public MPxLocatorNode {
public:
    MarkerLocator();
    virtual ~MarkerLocator();

    virtual void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
                      M3dView::DisplayStatus status);
    virtual bool isBounded() const;
    virtual MBoundingBox boundingBox() const;

    static void* creator();
    static MStatus initialize();

    static MTypeId id;
    static MObject size;
    static MObject color;

private:
    double markerSize() const;
};

#endif
