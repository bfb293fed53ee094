/*
 * Moves the host's current time for motion samples; moveByFrames counts from the remembered start,
 * so repeated calls do not add up, and the destructor restores that start.
 */
#include "render/BlurTimeShift.h"

#include <maya/MAnimControl.h>

namespace throng {

BlurTimeShift::BlurTimeShift() : start_(MAnimControl::currentTime()) {}

BlurTimeShift::~BlurTimeShift() {
  if (moved_ && MAnimControl::currentTime() != start_) MAnimControl::setCurrentTime(start_);
}

void BlurTimeShift::moveByFrames(double frames) {
  const MTime::Unit unit = MTime::uiUnit();
  moveTo(MTime(start_.as(unit) + frames, unit));
}

void BlurTimeShift::moveTo(const MTime& time) {
  moved_ = true;
  MAnimControl::setCurrentTime(time);
}

}  // namespace throng
