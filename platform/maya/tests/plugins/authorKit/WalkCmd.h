#ifndef AUTHORKIT_WALKCMD_H
#define AUTHORKIT_WALKCMD_H

#include <maya/MPxCommand.h>
#include <maya/MStringResource.h>
#include <maya/MSyntax.h>

#define kPluginId "authorKit"
#define kNoSuchNode MStringResourceId(kPluginId, "kNoSuchNode", "walkScene: no node matches ^1s.")
#define kWalked MStringResourceId(kPluginId, "kWalked", "walkScene: ^1s nodes.")

// walkScene [-type NAME] [-long]   the DAG, depth first, as node names
// walkScene -attributes NODE       the node's attributes by long name, in its order
class WalkCmd : public MPxCommand {
public:
    WalkCmd();
    virtual ~WalkCmd();
    virtual MStatus doIt(const MArgList& args);
    virtual bool isUndoable() const;

    static void* creator();
    static MSyntax newSyntax();
};

MStatus registerKitStrings();

#endif
