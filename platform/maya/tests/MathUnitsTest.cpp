// Time, angle and distance units, and bounding boxes.

#include <maya/MAngle.h>
#include <maya/MBoundingBox.h>
#include <maya/MDistance.h>
#include <maya/MMatrix.h>
#include <maya/MTime.h>
#include <maya/MTimeArray.h>

#include "MathTestHelpers.h"

#include <gtest/gtest.h>

using namespace mathtest;

namespace {

TEST(Time, ConvertsBetweenFrameRatesAndClockUnits) {
  struct Case {
    double value;
    MTime::Unit from;
    MTime::Unit to;
    double expected;
  };
  // Conversions go through real time: 48 film frames at 24 a second are 2 seconds, and one film
  // frame is 1/24 second, or 2.5 fields at 60 a second. The last row pins the result for kUserDef
  // as 0.
  const Case cases[] = {
      {48, MTime::kFilm, MTime::kSeconds, 2},         {2, MTime::kSeconds, MTime::kFilm, 48},
      {24, MTime::kFilm, MTime::kNTSCFrame, 30},      {30, MTime::kNTSCFrame, MTime::kFilm, 24},
      {1, MTime::kFilm, MTime::kNTSCField, 2.5},      {25, MTime::kPALFrame, MTime::kPALField, 50},
      {15, MTime::kGames, MTime::kShowScan, 48},      {1, MTime::kHours, MTime::kMinutes, 60},
      {1500, MTime::kMilliseconds, MTime::kFilm, 36}, {1, MTime::kMinutes, MTime::kFilm, 1440},
      {10, MTime::kFilm, MTime::kUserDef, 0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(MTime(c.value, c.from).as(c.to), c.expected) << c.from << "->" << c.to;
  EXPECT_EQ(MTime::unitsPerSecond(MTime::kFilm), 24.0);
  EXPECT_EQ(MTime::unitsPerSecond(MTime::kNTSCFrame), 30.0);
}

TEST(Time, ComparesAndAddsAsTimes) {
  // Equality compares durations, not stored numbers, so 24 film frames equal 30 NTSC frames.
  EXPECT_EQ(MTime(24, MTime::kFilm), MTime(1, MTime::kSeconds));
  EXPECT_EQ(MTime(24, MTime::kFilm), MTime(30, MTime::kNTSCFrame));
  // 23 film frames are about 0.958 seconds, just short of the full second on the right.
  EXPECT_LT(MTime(23, MTime::kFilm), MTime(30, MTime::kNTSCFrame));
  EXPECT_GE(MTime(31, MTime::kNTSCFrame), MTime(1, MTime::kSeconds));

  // The sum takes the unit of the left operand: half a second becomes 12 film frames, giving 24.
  const MTime sum = MTime(12, MTime::kFilm) + MTime(0.5, MTime::kSeconds);
  EXPECT_EQ(sum.unit(), MTime::kFilm);
  EXPECT_EQ(sum.value(), 24.0);
  // A bare number counts in the time's own unit, here one NTSC frame.
  EXPECT_EQ((MTime(10, MTime::kNTSCFrame) + 1.0).value(), 11.0);
  EXPECT_EQ((MTime(10, MTime::kNTSCFrame) * 3.0).value(), 30.0);

  MTime t(48, MTime::kFilm);
  ASSERT_TRUE(t.setUnit(MTime::kNTSCFrame));
  // Changing the unit converts the value: 2 seconds are 60 NTSC frames.
  EXPECT_EQ(t.value(), 60.0);
  EXPECT_EQ(t.setUnit(MTime::kInvalid), MS::kInvalidParameter);
  EXPECT_EQ(t.unit(), MTime::kNTSCFrame);
}

TEST(Time, UiUnitDefaultsToFilm) {
  // The UI unit is static state shared by the whole process, so this default holds only if no
  // earlier test has left it changed.
  EXPECT_EQ(MTime::uiUnit(), MTime::kFilm);
  EXPECT_EQ(MTime(5).unit(), MTime::kFilm);
  ASSERT_TRUE(MTime::setUIUnit(MTime::kNTSCFrame));
  EXPECT_EQ(MTime().unit(), MTime::kNTSCFrame);
  EXPECT_EQ(MTime(5).unit(), MTime::kFilm);  // the explicit-value constructor does not follow it
  EXPECT_EQ(MTime::setUIUnit(MTime::kUserDef), MS::kInvalidParameter);
  EXPECT_EQ(MTime::uiUnit(), MTime::kNTSCFrame);
  // Puts the default back for the tests that run after this one.
  MTime::setUIUnit(MTime::kFilm);

  MTimeArray times;
  times.append(MTime(1, MTime::kSeconds));
  EXPECT_EQ(times[0].as(MTime::kFilm), 24.0);
}

TEST(AngleAndDistance, ConvertInAndOutOfInternalUnits) {
  EXPECT_DOUBLE_EQ(MAngle(180, MAngle::kDegrees).asRadians(), kPi);
  // An angle given without a unit is taken as radians.
  EXPECT_DOUBLE_EQ(MAngle(kPi / 2).asDegrees(), 90.0);
  EXPECT_DOUBLE_EQ(MAngle(1, MAngle::kDegrees).asAngMinutes(), 60.0);
  EXPECT_DOUBLE_EQ(MAngle(1, MAngle::kAngMinutes).asAngSeconds(), 60.0);
  EXPECT_EQ(MAngle::uiUnit(), MAngle::kDegrees);
  // The internal unit is radians and the UI unit degrees, so these two helpers convert between
  // them.
  EXPECT_DOUBLE_EQ(MAngle::internalToUI(kPi), 180.0);
  EXPECT_DOUBLE_EQ(MAngle::uiToInternal(90), kPi / 2);
  MAngle a(90, MAngle::kDegrees);
  ASSERT_TRUE(a.setUnit(MAngle::kRadians));
  EXPECT_DOUBLE_EQ(a.value(), kPi / 2);

  EXPECT_DOUBLE_EQ(MDistance(1, MDistance::kMeters).asCentimeters(), 100.0);
  EXPECT_DOUBLE_EQ(MDistance(1, MDistance::kInches).asMillimeters(), 25.4);
  EXPECT_DOUBLE_EQ(MDistance(3, MDistance::kFeet).asYards(), 1.0);
  EXPECT_DOUBLE_EQ(MDistance(1, MDistance::kMiles).asKilometers(), 1.609344);
  EXPECT_EQ(MDistance(7).unit(), MDistance::kCentimeters);
  EXPECT_EQ(MDistance::uiUnit(), MDistance::kCentimeters);
  // An invalid target unit gives 0 rather than an error status.
  EXPECT_EQ(MDistance(1).as(MDistance::kInvalid), 0.0);
}

TEST(BoundingBox, CornersInAnyOrderAndEmptyBoxes) {
  // The corners are mixed per axis, so the constructor must sort x, y and z separately instead of
  // comparing whole points.
  const MBoundingBox box(MPoint(1, -2, 3), MPoint(-1, 2, -3));
  EXPECT_EQ(box.min(), MPoint(-1, -2, -3));
  EXPECT_EQ(box.max(), MPoint(1, 2, 3));
  EXPECT_EQ(box.center(), MPoint::origin);
  EXPECT_EQ(box.width(), 2.0);
  EXPECT_EQ(box.height(), 4.0);
  EXPECT_EQ(box.depth(), 6.0);
  // The faces belong to the box: its own maximum corner counts as inside.
  EXPECT_TRUE(box.contains(MPoint(1, 2, 3)));
  EXPECT_FALSE(box.contains(MPoint(1.01, 0, 0)));

  MBoundingBox empty;
  // An empty box is not a point at the origin; it contains nothing, though its width reads 0.
  EXPECT_FALSE(empty.contains(MPoint::origin));
  EXPECT_EQ(empty.width(), 0.0);
  // Expanding by another empty box must not create any extent.
  empty.expand(MBoundingBox());
  EXPECT_TRUE(empty.isEmpty());
  empty.expand(MPoint(5, 5, 5));
  // The first point becomes both corners. Had the empty box counted as the origin, the minimum
  // would be (0, 0, 0).
  EXPECT_EQ(empty.min(), MPoint(5, 5, 5));
  EXPECT_EQ(empty.max(), MPoint(5, 5, 5));
  empty.expand(box);
  EXPECT_EQ(empty.min(), MPoint(-1, -2, -3));
  EXPECT_EQ(empty.max(), MPoint(5, 5, 5));
  empty.clear();
  EXPECT_TRUE(empty.isEmpty());
}

TEST(BoundingBox, IntersectsAndTransforms) {
  const MBoundingBox unit(MPoint(-1, -1, -1), MPoint(1, 1, 1));
  EXPECT_TRUE(unit.intersects(MBoundingBox(MPoint(1, 1, 1), MPoint(2, 2, 2))));  // touching
  EXPECT_FALSE(unit.intersects(MBoundingBox(MPoint(1.5, 0, 0), MPoint(2, 1, 1))));
  // The gap on x is 0.5, yet a tolerance of 0.25 closes it, which fits both boxes growing: 1 +
  // 0.25 meets 1.5 - 0.25.
  EXPECT_TRUE(unit.intersects(MBoundingBox(MPoint(1.5, 0, 0), MPoint(2, 1, 1)), 0.25));
  EXPECT_FALSE(unit.intersects(MBoundingBox()));

  MBoundingBox turned = unit;
  turned.transformUsing(rotZ(kPi / 4) * translate(10, 0, 0));
  // The result is the axis-aligned box around the turned corners, so a 45 degree turn widens 2 to
  // about 2.828. Depth stays 2 because the turn is about z.
  EXPECT_NEAR(turned.width(), 2 * std::sqrt(2.0), 1e-14);
  EXPECT_NEAR(turned.depth(), 2.0, 1e-14);
  EXPECT_TRUE(turned.center().isEquivalent(MPoint(10, 0, 0), 1e-14));
}

}  // namespace
