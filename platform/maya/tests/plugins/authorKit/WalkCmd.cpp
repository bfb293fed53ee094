#include "WalkCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MDagPath.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MObject.h>
#include <maya/MSelectionList.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>

namespace {
const char* kTypeFlag = "-t";
const char* kTypeFlagLong = "-type";
const char* kLongFlag = "-l";
const char* kLongFlagLong = "-long";
const char* kAttrFlag = "-a";
const char* kAttrFlagLong = "-attributes";
}

WalkCmd::WalkCmd() {}
WalkCmd::~WalkCmd() {}

void* WalkCmd::creator()
{
    return new WalkCmd;
}

bool WalkCmd::isUndoable() const
{
    return false;
}

MSyntax WalkCmd::newSyntax()
{
    MSyntax syntax;
    syntax.addFlag(kTypeFlag, kTypeFlagLong, MSyntax::kString);
    syntax.addFlag(kLongFlag, kLongFlagLong);
    syntax.addFlag(kAttrFlag, kAttrFlagLong, MSyntax::kString);
    return syntax;
}

MStatus registerKitStrings()
{
    MStatus status = MStringResource::registerString(kNoSuchNode);
    if (!status) return status;
    return MStringResource::registerString(kWalked);
}

MStatus WalkCmd::doIt(const MArgList& args)
{
    MStatus status;
    MArgDatabase db(syntax(), args, &status);
    if (!status) return status;

    MStringArray result;
    if (db.isFlagSet(kAttrFlag)) {
        MString name;
        db.getFlagArgument(kAttrFlag, 0, name);
        MSelectionList list;
        MObject node;
        if (!list.add(name) || !list.getDependNode(0, node)) {
            MString text;
            text.format(MStringResource::getString(kNoSuchNode, status), name);
            displayError(text);
            return MS::kFailure;
        }
        MFnDependencyNode fn(node);
        for (unsigned i = 0; i < fn.attributeCount(); ++i) {
            MFnAttribute attr(fn.attribute(i));
            result.append(attr.name());
        }
        setResult(result);
        return MS::kSuccess;
    }

    MString type;
    if (db.isFlagSet(kTypeFlag)) db.getFlagArgument(kTypeFlag, 0, type);
    const bool longNames = db.isFlagSet(kLongFlag);
    for (MItDag it(MItDag::kDepthFirst); !it.isDone(); it.next()) {
        MDagPath path;
        it.getPath(path);
        MFnDependencyNode fn(path.node());
        if (type.length() && fn.typeName() != type) continue;
        if (path.length() == 0) continue;
        result.append(longNames ? path.fullPathName() : path.partialPathName());
    }
    MString count;
    count += (int)result.length();
    MString info;
    info.format(MStringResource::getString(kWalked, status), count);
    MGlobal::displayInfo(info);
    setResult(result);
    return MS::kSuccess;
}
