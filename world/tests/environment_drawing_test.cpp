// What the bound, spot, wind, zone and crossroad locators draw, read back from real snapshots of
// the view: shapes where the nodes put them, palette colours, the selected colours, the spot's
// world-size field and the crossroad's light.

#include "world/Palettes.h"

#include <maya/M3dView.h>
#include <maya/MFnTransform.h>
#include <maya/MTime.h>
#include <maya/MVector.h>

#include "WorldFixture.h"

namespace {

using namespace throng;
using namespace worldtest;

const double kRad = M_PI / 180.0;

class EnvironmentDrawing : public WorldTest {};

TEST_F(EnvironmentDrawing, BoundDrawsItsBoxOrSphereInItsPaletteColour) {
  const MObject bound = create("HrdBound", "volume");
  lookDown(6.0);
  struct Case {
    short id;
    DrawColor colour;
  };
  for (const Case& c : {Case{0, {0.5f, 0.8f, 1.0f}}, Case{9, {1.0f, 0.2f, 0.2f}}, Case{15, {0.5f, 0.8f, 1.0f}}}) {
    plug(bound, "boundID").setValue(c.id);
    const mhost::Picture p = grab();
    // Seen from above the cube is the square from -1 to 1.
    EXPECT_TRUE(colourNear(p, MPoint(1, 0, 0), bytesOf(c.colour))) << c.id;
    EXPECT_TRUE(colourNear(p, MPoint(-1, 0, 0.5), bytesOf(c.colour))) << c.id;
    EXPECT_TRUE(blankNear(p, MPoint(0.5, 0, 0.3))) << c.id;
  }
  // The sphere: a circle in the ground plane and two circles seen edge-on along the axes.
  plug(bound, "boundType").setValue(1);
  const mhost::Picture sphere = grab();
  const Rgb fallback = bytesOf({0.5f, 0.8f, 1.0f});
  EXPECT_TRUE(colourNear(sphere, MPoint(std::sin(36 * kRad), 0, std::cos(36 * kRad)), fallback));
  EXPECT_TRUE(colourNear(sphere, MPoint(0.5, 0, 0), fallback));
  EXPECT_TRUE(blankNear(sphere, MPoint(0.9, 0, 0.9)));
  // Selected: white whatever the id.
  select(bound);
  EXPECT_TRUE(colourNear(grab(), MPoint(0.5, 0, 0), {255, 255, 255}));
}

TEST_F(EnvironmentDrawing, SpotDrawsTheSpotAndTheFieldAsItsModeSays) {
  const MObject spot = create("HrdSpot", "spot");
  plug(spot, "boundRadius").setValue(10.0f);
  plug(spot, "fieldType").setValue(2);  // a vortex: from above, two circles of radius r
  lookDown(30.0);
  const MPoint onSpot(std::sin(36 * kRad), 0, std::cos(36 * kRad));
  const MPoint onField(10 * std::sin(36 * kRad), 0, 10 * std::cos(36 * kRad));
  const Rgb green = bytesOf({0.2f, 1.0f, 0.2f});

  mhost::Picture both = grab();
  EXPECT_TRUE(colourNear(both, onSpot, green));
  EXPECT_TRUE(colourNear(both, onField, green));
  plug(spot, "feelMode").setValue(2);  // onlyField
  mhost::Picture field = grab();
  EXPECT_TRUE(blankNear(field, onSpot, 1));
  EXPECT_TRUE(colourNear(field, onField, green));
  EXPECT_TRUE(blankNear(field, MPoint(5, 0, 0), 1));
  // Push and pull: three circles, two of them seen edge-on from above.
  plug(spot, "fieldType").setValue(1);
  EXPECT_TRUE(colourNear(grab(), MPoint(5, 0, 0), green));
  plug(spot, "fieldType").setValue(2);
  plug(spot, "feelMode").setValue(1);  // onlySpot
  mhost::Picture only = grab();
  EXPECT_TRUE(colourNear(only, onSpot, green));
  EXPECT_TRUE(blankNear(only, onField));

  plug(spot, "feelMode").setValue(0);
  plug(spot, "spotID").setValue(1);
  EXPECT_TRUE(colourNear(grab(), onSpot, bytesOf({1.0f, 0.2f, 0.2f})));
  select(spot);
  EXPECT_TRUE(colourNear(grab(), onField, bytesOf(kSelectedSpotColor)));
}

TEST_F(EnvironmentDrawing, ScaledSpotKeepsItsFieldAtWorldSize) {
  const MObject spot = create("HrdSpot", "spot");
  plug(spot, "boundRadius").setValue(6.0f);
  plug(spot, "fieldType").setValue(2);
  MFnTransform(parentOf(spot)).setScale(std::array<double, 3>{2, 2, 2}.data());
  lookDown(30.0);
  const mhost::Picture p = grab();
  const Rgb green = bytesOf({0.2f, 1.0f, 0.2f});
  const auto at = [](double r) { return MPoint(r * std::sin(36 * kRad), 0, r * std::cos(36 * kRad)); };
  EXPECT_TRUE(colourNear(p, at(2), green));   // the spot: twice as large
  EXPECT_TRUE(colourNear(p, at(6), green));   // the field: radius 6 in the world
  EXPECT_TRUE(blankNear(p, at(12)));          // not 12
}

TEST_F(EnvironmentDrawing, ShadedSpotIsASolidSphere) {
  const MObject spot = create("HrdSpot", "spot");
  plug(spot, "feelMode").setValue(1);
  lookDown(10.0);
  EXPECT_TRUE(blankNear(grab(), MPoint(0.2, 0, 0.3), 1));
  M3dView view = M3dView::active3dView();
  ASSERT_TRUE(view.setDisplayStyle(M3dView::kGouraudShaded));
  EXPECT_FALSE(blankNear(grab(), MPoint(0.2, 0, 0.3), 1));
}

TEST_F(EnvironmentDrawing, WindStreamersShowItsStrength) {
  const MObject wind = create("HrdWind", "wind");
  lookDown(20.0);
  const Rgb blue = bytesOf({0.7f, 0.85f, 1.0f});
  mhost::Picture p = grab();
  EXPECT_TRUE(colourNear(p, MPoint(0, 0, -2), blue));     // the shaft
  EXPECT_TRUE(colourNear(p, MPoint(-1.5, 0, 2), blue));   // streamer 0 reaches z = 3
  EXPECT_TRUE(blankNear(p, MPoint(-1.0, 0, 2), 1));       // streamer 1 has no length
  plug(wind, "windMag").setValue(0.5f);
  p = grab();
  EXPECT_TRUE(colourNear(p, MPoint(-1.5, 0, -0.5), blue));
  EXPECT_TRUE(blankNear(p, MPoint(-1.5, 0, 1), 1));
  plug(wind, "windMag").setValue(-5.0f);
  p = grab();
  EXPECT_TRUE(colourNear(p, MPoint(-1.5, 0, -6), blue));  // a = -8
  EXPECT_TRUE(colourNear(p, MPoint(-1.0, 0, 1.5), blue));  // b = 2
}

TEST_F(EnvironmentDrawing, ZoneDrawsNothingInAnyStyle) {
  create("HrdZone", "zone");
  lookDown(10.0);
  EXPECT_EQ(drawnPixels(grab()), 0);
  M3dView view = M3dView::active3dView();
  view.setDisplayStyle(M3dView::kFlatShaded);
  EXPECT_EQ(drawnPixels(grab()), 0);
}

TEST_F(EnvironmentDrawing, CrossroadDrawsItsRingsSocketsAndLight) {
  const MObject crossroad = create("HrdCrossroad", "junction");
  plug(crossroad, "radius").setValue(5.0f);
  plug(crossroad, "trafficID").setValue(9);
  lookDown(24.0);
  // R = 7.5, car stop 6, crosswalk 2.5; markers reach 0.625 beyond R.
  const auto along = [](double degrees, double r) {
    return MPoint(r * std::sin(degrees * 0.01745), 0, r * std::cos(degrees * 0.01745));
  };
  const Rgb green = {0, 255, 0}, red = {255, 0, 0};
  mhost::Picture p = grab();
  EXPECT_TRUE(colourNear(p, along(45, 5.0), bytesOf({1.0f, 1.0f, 0.2f})));  // the inner ring
  EXPECT_TRUE(colourNear(p, along(45, 6.0), bytesOf({0.8f, 0.3f, 0.3f})));  // the car stop
  EXPECT_TRUE(colourNear(p, along(45, 7.5), bytesOf({0.1f, 0.6f, 1.0f})));  // the crosswalk
  EXPECT_TRUE(colourNear(p, along(180, 9.0), bytesOf({0.1f, 0.6f, 1.0f})));  // socket 2
  EXPECT_TRUE(colourNear(p, MPoint(0, 0, 1.4), bytesOf({1.0f, 0.2f, 0.2f})));  // the pennant, trafficID 9
  // Frame 1, phase 0: sockets 0 and 2 green, 1 and 3 red; the last marker of each green; the grey
  // marker before each socket.
  EXPECT_TRUE(colourNear(p, along(10, 7.8), green, 1));
  EXPECT_TRUE(colourNear(p, along(100, 7.8), red, 1));
  EXPECT_TRUE(colourNear(p, along(120, 7.8), green, 1));
  EXPECT_TRUE(colourNear(p, along(-30, 7.8), bytesOf({0.8f, 0.8f, 0.8f}), 1));
  // Frame 500: phase 1 swaps them.
  ASSERT_TRUE(mhost::changeTime(MTime(500.0, MTime::uiUnit())));
  p = grab();
  EXPECT_TRUE(colourNear(p, along(10, 7.8), red, 1));
  EXPECT_TRUE(colourNear(p, along(100, 7.8), green, 1));
  // A three-way crossing has no socket 3.
  plug(crossroad, "socketType").setValue(1);
  EXPECT_TRUE(blankNear(grab(), along(270, 9.0), 1));
}

}  // namespace
