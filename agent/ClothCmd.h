#pragma once
/// HrdCreateClothCmd: marks the selected vertices of a mesh skinned to an original agent as agent
/// cloth. It creates an HrdCloth node (physics/ClothNode.h), feeds the mesh's `outMesh` into it,
/// links its `clothInfo` to the next free element of the agent group's `clothInfo`, and writes the
/// binding: the bind pre-matrices of every bone of the original agent (depth-first joint order,
/// root first) and, per selected vertex in ascending vertex order, its vertex index, its bone
/// influences of weight 1e-5 or more (bone index -1 for a skin influence outside the skeleton)
/// and its world position. core/ClothBinding.h reads the binding back.
///
/// Refusals are shown with the host's error display and leave the scene untouched; the command
/// then still succeeds. It has no flags, sets no result and is not undoable. Main thread only.

#include "core/SetupCommand.h"

#include <maya/MArgList.h>

namespace throng {

/// The user's messages of the cloth command, as it shows them.
extern const char* const kClothSelectPointsError;  ///< the selection is not vertices of one mesh
extern const char* const kClothNeedSkinError;       ///< no skin cluster deforms the mesh
extern const char* const kClothNeedAgentError;      ///< the skin's joints lie under no agent group
extern const char* const kClothNoJointsError;       ///< the agent group's original agent has no joint
extern const char* const kClothMarkedInfo;          ///< the binding was written

class HrdCreateClothCmd : public SetupCommand {
 public:
  static constexpr const char* kName = "HrdCreateClothCmd";
  MStatus doIt(const MArgList& args) override;
  static void* creator();
};

}  // namespace throng
