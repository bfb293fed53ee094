#pragma once
/// HrdGetRenderGeoCmd: pairs agents with the render meshes of their types for the mesh drive of a
/// live crowd, and answers the interface scripts which meshes those are. `-rec` / `-record`
/// (integer, low 16 bits kept, default 0):
///   0  lists every agent (the first 100001 of the host's locator order) and its source meshes:
///      the render meshes of its type that its `agentId` selects (cache/RenderMeshes.h)
///   1  the same for the agents from the settings node's `startAgent` to `endAgent` (positions in
///      that order, both included), handing each listed agent its source meshes and its type's
///      original agent (`_MeshDriveMsg`, mode 1)
///   2  makes each agent of that range collect its mesh copies from its "MDGGrp_" + name group
///      (`_MeshDriveMsg`, mode 2) in the host's progress window ("Pairing:"); no result, false
///      with the error "Progress window already in use." when the window is held
///   3  lists the source meshes for the types of the joint cache's type list
///      ("HrdMakeJointCacheCmd -am 2;"), entry k selecting as agent k + 1
///   any other value as 1.
/// The string array result lists per paired agent its node name (not with 3), the partial path
/// names of its source meshes, then "#". An agent whose type has no agent group with both a
/// "Geometry_" and an "OriginalAgent_" child is left out. No agent (or an empty type list for 3)
/// sets no result. While `enableMeshDrv` is on, the post step then drives every paired agent's
/// copies each frame. Always succeeds; not undoable. Main thread only.

#include "core/SetupCommand.h"

#include <maya/MArgList.h>
#include <maya/MIntArray.h>
#include <maya/MObjectArray.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>

namespace throng {

class HrdGetRenderGeoCmd : public SetupCommand {
 public:
  static constexpr const char* kName = "HrdGetRenderGeoCmd";
  MStatus doIt(const MArgList& args) override;
  static void* creator();
  static MSyntax newSyntax();

 private:
  short record_ = 0;
  MString separator_;
};

/// The HrdAgent nodes at positions `first` to `last` (both included) of the host's locator order.
MObjectArray selectRenderGeoAgents(int first, int last);

/// Lists each agent with its source meshes; with `handSources`, each listed agent also receives
/// them with its type's original agent (`_MeshDriveMsg`, mode 1).
MStringArray pairAgentsWithGeometry(const MObjectArray& agents, bool handSources, const MString& separator);

/// Lists the source meshes of every type of the list whose type has geometry and rig.
MStringArray pairTypeListWithGeometry(const MIntArray& types, const MString& separator);

}  // namespace throng
