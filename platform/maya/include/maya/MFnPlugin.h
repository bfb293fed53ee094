#pragma once
/// Registration of a plug-in's node types, commands and tool contexts. Every registration is
/// refused with a failed status when its name or type id is already taken.
///
/// Including this header embeds the plug-in's exported version text (MApiVersion.h); a plug-in
/// of several files defines MNoVersionString before it in all files but one. The host finds the
/// entry points by name, written either as C++ functions or with C linkage:
///   MStatus initializePlugin(MObject obj);    MStatus uninitializePlugin(MObject obj);

#include <maya/MApiVersion.h>
#include <maya/MFnBase.h>
#include <maya/MPxNode.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

class MSyntax;
class MPxTransformationMatrix;

typedef void* (*MCreatorFunction)();
typedef MStatus (*MInitializeFunction)();
typedef MSyntax (*MCreateSyntaxFunction)();
typedef MPxTransformationMatrix* (*MCreateXformMatrixFunction)();

class MFnPlugin : public MFnBase {
 public:
  MFnPlugin() = default;
  explicit MFnPlugin(MObject& object, const char* vendor = "Unknown", const char* version = "Unknown",
                     const char* requiredApiVersion = "Any", MStatus* status = nullptr);
  MFn::Type type() const override { return MFn::kPlugin; }

  MString vendor(MStatus* status = nullptr) const;
  MString version(MStatus* status = nullptr) const;
  MString apiVersion(MStatus* status = nullptr) const;
  MString name(MStatus* status = nullptr) const;
  MString loadPath(MStatus* status = nullptr) const;

  /// Registers a node type; runs its initialize, whose failure refuses the registration.
  MStatus registerNode(const MString& typeName, const MTypeId& typeId, MCreatorFunction creatorFunction,
                       MInitializeFunction initFunction, MPxNode::Type type = MPxNode::kDependNode,
                       const MString* classification = nullptr);
  /// Registers a transform node type with the creator of its transformation-matrix class.
  MStatus registerTransform(const MString& typeName, const MTypeId& typeId, MCreatorFunction creatorFunction,
                            MInitializeFunction initFunction, MCreateXformMatrixFunction xformCreatorFunction,
                            const MTypeId& xformId, const MString* classification = nullptr);
  /// Removes a node type; nodes of the type still in the scene are deleted first.
  MStatus deregisterNode(const MTypeId& typeId);
  MStatus registerCommand(const MString& commandName, MCreatorFunction creatorFunction,
                          MCreateSyntaxFunction createSyntaxFunction = nullptr);
  MStatus deregisterCommand(const MString& commandName);
  MStatus registerContextCommand(const MString& commandName, MCreatorFunction creatorFunction,
                                 const MString& toolCmdName = MString(), MCreatorFunction toolCmdCreator = nullptr,
                                 MCreateSyntaxFunction toolCmdSyntax = nullptr);
  MStatus deregisterContextCommand(const MString& commandName, const MString& toolCmdName = MString());

  /// MEL procedures the host runs once the plug-in is loaded (interactive host, else the batch
  /// one when given) and before it is unloaded. Only valid in initializePlugin.
  MStatus registerUI(const MString& creationProc, const MString& deletionProc,
                     const MString& creationBatchProc = "", const MString& deletionBatchProc = "");
  /// Runs the plug-in's string registration now, then the MEL procedure of that name when it
  /// exists (which may replace the registered strings). Only valid in initializePlugin.
  MStatus registerUIStrings(MInitializeFunction registerMStringResources, const MString& pluginStringsProcName);
  /// Renames the plug-in (its name is the library's file name until then).
  MStatus setName(const MString& newName, bool allowRename = true);

  static MObject findPlugin(const MString& pluginName);
  static bool isNodeRegistered(const MString& typeName);
};
