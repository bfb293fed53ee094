#include "MarkerLocator.h"

#include <maya/MBoundingBox.h>
#include <maya/MColor.h>
#include <maya/MDistance.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>

MTypeId MarkerLocator::id(0x0007F102);
MObject MarkerLocator::size;
MObject MarkerLocator::color;

MarkerLocator::MarkerLocator() {}
MarkerLocator::~MarkerLocator() {}

void* MarkerLocator::creator()
{
    return new MarkerLocator();
}

double MarkerLocator::markerSize() const
{
    MPlug plug(thisMObject(), size);
    MDistance value;
    plug.getValue(value);
    return value.asCentimeters();
}

void MarkerLocator::draw(M3dView& view, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus status)
{
    const double s = markerSize();
    view.beginGL();
    glPushAttrib(GL_CURRENT_BIT | GL_LINE_BIT);
    if (status == M3dView::kLead) {
        view.setDrawColor(18, M3dView::kActiveColors);
    } else if (status == M3dView::kActive) {
        view.setDrawColor(15, M3dView::kActiveColors);
    } else {
        MPlug plug(thisMObject(), color);
        float r = 0, g = 0, b = 0;
        plug.child(0).getValue(r);
        plug.child(1).getValue(g);
        plug.child(2).getValue(b);
        view.setDrawColor(MColor(r, g, b));
    }
    glLineWidth(3.0f);
    glBegin(GL_LINES);
    glVertex3d(-s, 0.0, 0.0);
    glVertex3d(s, 0.0, 0.0);
    glVertex3d(0.0, 0.0, -s);
    glVertex3d(0.0, 0.0, s);
    glVertex3d(0.0, 0.0, 0.0);
    glVertex3d(0.0, 2.0 * s, 0.0);
    glEnd();
    glPopAttrib();
    view.endGL();
}

bool MarkerLocator::isBounded() const
{
    return true;
}

MBoundingBox MarkerLocator::boundingBox() const
{
    const double s = markerSize();
    return MBoundingBox(MPoint(-s, 0.0, -s), MPoint(s, 2.0 * s, s));
}

MStatus MarkerLocator::initialize()
{
    MFnUnitAttribute uAttr;
    MFnNumericAttribute nAttr;
    size = uAttr.create("size", "sz", MFnUnitAttribute::kDistance);
    uAttr.setDefault(1.0);
    uAttr.setMin(0.0);
    color = nAttr.createColor("markerColor", "mc");
    nAttr.setDefault(1.0f, 0.0f, 0.0f);
    MStatus status = addAttribute(size);
    if (!status) {
        status.perror("addAttribute size");
        return status;
    }
    status = addAttribute(color);
    if (MS::kSuccess != status) {
        status.perror("addAttribute markerColor");
        return status;
    }
    return MS::kSuccess;
}
