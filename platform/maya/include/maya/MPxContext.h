#pragma once
/// Base class of tool contexts: what a tool does with the mouse in a 3-D view. The host calls
/// toolOnSetup when the tool becomes current (setToolTo), toolOffCleanup when another one does,
/// and the do... methods for each mouse event. The classic event methods only.

#include <maya/MEvent.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

class MPxContext {
 public:
  enum ImageIndex { kImage1 = 0, kImage2, kImage3 };

  MPxContext() = default;
  virtual ~MPxContext() = default;

  virtual void toolOnSetup(MEvent& event);
  virtual void toolOffCleanup();
  virtual MStatus doPress(MEvent& event);
  virtual MStatus doRelease(MEvent& event);
  virtual MStatus doDrag(MEvent& event);
  virtual MStatus doHold(MEvent& event);
  virtual MStatus doEnterRegion(MEvent& event);
  virtual void getClassName(MString& name) const;

  MStatus setTitleString(const MString& title);
  MString titleString() const { return title_; }
  MStatus setHelpString(const MString& help);
  MString helpString() const { return help_; }
  MStatus setImage(const MString& image, ImageIndex index);
  MString image(ImageIndex index, MStatus* status = nullptr) const;
  MStatus setCursor(int cursor);

 private:
  MString title_, help_, images_[3];
};
