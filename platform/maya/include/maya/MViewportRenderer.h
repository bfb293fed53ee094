#pragma once
/// Base of a plug-in renderer that can take over the drawing of a 3-D view. The plug-in makes
/// the object, registers it under its name, and deregisters it before the object goes; the host
/// never deletes it.

#include <maya/MStatus.h>
#include <maya/MString.h>

class MRenderingInfo;

class MViewportRenderer {
 public:
  enum RenderingAPI { kOpenGL = 0, kDirect3D, kSoftware };
  enum RenderingOverride { kNoOverride = 0, kOverrideAllDrawing, kOverrideThenStandard, kOverrideThenUI };

  explicit MViewportRenderer(const MString& name);
  virtual ~MViewportRenderer();

  /// Called before the renderer first draws a view; a failure keeps the host's own drawing.
  virtual MStatus initialize() = 0;
  virtual MStatus uninitialize() = 0;
  /// Draws the view; the host's OpenGL context is current with the view's camera set up.
  virtual MStatus render(const MRenderingInfo& renderInfo) = 0;
  virtual bool nativelySupports(MViewportRenderer::RenderingAPI api, float version) = 0;
  virtual bool override(MViewportRenderer::RenderingOverride override) = 0;
  /// Display items that the standard drawing after the renderer leaves out (none by default).
  virtual unsigned int overrideThenStandardExclusion() const;

  /// Adds the renderer to the host's list. Fails when a renderer of the same name is there.
  MStatus registerRenderer();
  /// Takes the renderer off the list (a view drawing with it goes back to the host's drawing).
  MStatus deregisterRenderer();

  const MString& name() const { return fName; }
  const MString& UIName() const { return fUIName; }
  void setUIName(const MString& name) { fUIName = name; }
  RenderingOverride renderingOverride() const { return fRenderingOverride; }
  void setRenderingOverride(RenderingOverride value) { fRenderingOverride = value; }

 protected:
  MString fName;
  MString fUIName;
  RenderingOverride fRenderingOverride = kNoOverride;
};
