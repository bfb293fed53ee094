#pragma once
/// A 3-D view of the host. Locators and viewport renderers draw into it with OpenGL. The
/// stand-in host has at most one view (drawn offscreen); a view object names it by index.
/// Like the host's header it brings the OpenGL declarations, so drawing code calls gl* directly.

#include <maya/MColor.h>
#include <maya/MPoint.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MVector.h>

#include <GL/gl.h>

class MDagPath;

class M3dView {
 public:
  enum DisplayStyle { kBoundingBox, kFlatShaded, kGouraudShaded, kWireFrame, kPoints };
  enum DisplayStatus {
    kActive = 0,
    kLive,
    kDormant,
    kInvisible,
    kHilite,
    kTemplate,
    kActiveTemplate,
    kActiveComponent,
    kLead,
    kIntermediateObject,
    kActiveAffected,
    kNoStatus
  };
  /// The host's colour tables. The active and dormant tables hold the host's 32 display colours
  /// (index 0 to 31); the template and background tables one colour each.
  enum ColorTable { kActiveColors = 0, kDormantColors, kTemplateColor, kBackgroundColor };
  enum TextPosition { kLeft, kCenter, kRight };

  /// A view object that names no view until get3dView or active3dView fills it.
  M3dView() = default;
  virtual ~M3dView() = default;

  /// The view the user works in; fails (and names no view) when the host runs without views.
  static M3dView active3dView(MStatus* status = nullptr);
  /// 1 normally, 0 when the host runs in batch without views.
  static unsigned int numberOf3dViews();
  static MStatus get3dView(const unsigned int index, M3dView& view);

  /// Makes the view's OpenGL context current and directs drawing into the view. Changes no
  /// other OpenGL state. Fails when the view is not valid or no OpenGL context can be made.
  MStatus beginGL();
  MStatus endGL();

  /// Size of the view in pixels.
  int portWidth(MStatus* status = nullptr) const;
  int portHeight(MStatus* status = nullptr) const;
  DisplayStyle displayStyle(MStatus* status = nullptr) const;
  MStatus setDisplayStyle(DisplayStyle style, bool activeOnly = false);

  /// Pixel of a world point (origin at the bottom-left corner of the view); true when the
  /// point lies inside the view.
  bool worldToView(const MPoint& worldPt, short& xPos, short& yPos, MStatus* status = nullptr) const;
  /// The world ray under a pixel: its point on the near clipping plane and its unit direction.
  MStatus viewToWorld(short xPos, short yPos, MPoint& worldPt, MVector& worldVector) const;
  /// The points under a pixel on the near and far clipping planes.
  MStatus viewToWorld(short xPos, short yPos, MPoint& nearClipPt, MPoint& farClipPt) const;

  /// The camera shape the view looks through. Fails when the view looks through a camera
  /// given by values rather than a node.
  MStatus getCamera(MDagPath& camera) const;
  /// Makes the view look through a camera shape (or the camera directly below a transform).
  MStatus setCamera(const MDagPath& camera);

  /// Draws the view again (all views with `all`).
  MStatus refresh(bool all = false, bool force = false);

  /// Sets the OpenGL colour to a colour of a table (an index past the table gives its last), or
  /// to a colour of its own. The view's GL context must be current (between beginGL/endGL, or
  /// in a locator's draw).
  void setDrawColor(unsigned int index, ColorTable table = kActiveColors);
  void setDrawColor(const MColor& color);
  /// A colour of a table, as setDrawColor would set it.
  MColor colorAtIndex(unsigned int index, ColorTable table = kActiveColors);
  static unsigned int numActiveColors();
  static unsigned int numDormantColors();
  /// The view draws in RGBA, never with colour indices.
  bool isColorIndexed() const { return false; }
  /// Never a selection pass: the host draws views only to show them.
  bool selectMode() const { return false; }
  bool textureMode() const { return false; }

  /// Draws text at a world position (GLUT bitmap font, placed by `position` horizontally).
  void drawText(const MString& text, const MPoint position, TextPosition textPosition = kLeft);

  /// How a DAG node draws by the active selection: kLead when the last selected item is the node
  /// or an ancestor, kActive for another selected one, kDormant otherwise.
  static DisplayStatus displayStatus(const MDagPath& path, MStatus* status = nullptr);

 private:
  int index_ = -1;
};
