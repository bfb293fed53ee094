#pragma once
/// A mouse event in a 3-D view, as tool contexts receive it: the position in view pixels (from
/// the bottom-left corner), the button, and the modifier keys held.

#include <maya/MStatus.h>

class MEvent {
 public:
  enum MouseButtonType { kLeftMouse = 1 << 6, kMiddleMouse = 1 << 7, kRightMouse = 1 << 8 };
  enum ModifierType { shiftKey = 1 << 0, controlKey = 1 << 2, altKey = 1 << 3 };

  MEvent() = default;
  MStatus getPosition(short& x, short& y) const;
  MStatus setPosition(short x, short y);
  MouseButtonType mouseButton(MStatus* status = nullptr) const;
  bool isModifierKeyRelease(MStatus* status = nullptr) const;
  bool isModifierNone(MStatus* status = nullptr) const;
  bool isModifierShift(MStatus* status = nullptr) const;
  bool isModifierControl(MStatus* status = nullptr) const;
  bool isModifierLeftMouseButton(MStatus* status = nullptr) const;
  bool isModifierMiddleMouseButton(MStatus* status = nullptr) const;
  int modifiers() const { return modifiers_; }
  MStatus setModifiers(int modifiers);
  MStatus setMouseButton(MouseButtonType button);

 private:
  short x_ = 0, y_ = 0;
  int modifiers_ = 0;
  MouseButtonType button_ = kLeftMouse;
};
