// The frame of an agent pinned to a surface by two points.

#include "solver/PinFrame.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using throng::Float3;
using throng::PinFrame;
using throng::texturePinFrame;

void expectNear(const Float3& actual, const Float3& expected, const char* what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6f) << what << " " << i;
}

TEST(PinFrame, OnAFlatGroundFacingAlongZTheAxesAreTheWorldAxes) {
  const PinFrame f = texturePinFrame({2, 0, 3}, {2, 0, 7}, {0, 1, 0});
  expectNear(f.x, {1, 0, 0}, "x");
  expectNear(f.up, {0, 1, 0}, "up");
  expectNear(f.z, {0, 0, 1}, "z");
  expectNear(f.origin, {2, 0, 3}, "origin");
}

TEST(PinFrame, TheAgentFacesThePartOfTheDirectionThatLiesInTheSurface) {
  // The second pin lies above and to the side; only its x part counts on a floor, and the normal
  // of any length gives a unit up axis.
  const PinFrame f = texturePinFrame({0, 0, 0}, {-3, 5, 0}, {0, 2, 0});
  expectNear(f.z, {-1, 0, 0}, "z");
  expectNear(f.up, {0, 1, 0}, "up");
  expectNear(f.x, {0, 0, 1}, "x");
  // On a wall facing +x, towards +y.
  const PinFrame wall = texturePinFrame({0, 1, 0}, {0, 4, 0}, {1, 0, 0});
  expectNear(wall.z, {0, 1, 0}, "wall z");
  expectNear(wall.x, {0, 0, 1}, "wall x");
}

TEST(PinFrame, WithoutADirectionInTheSurfaceTheAgentStillStandsUpright) {
  // Coinciding pins, a second pin straight above, a zero normal.
  for (const Float3& second : {Float3{1, 2, 3}, Float3{1, 9, 3}}) {
    const PinFrame f = texturePinFrame({1, 2, 3}, second, {0, 1, 0});
    expectNear(f.up, {0, 1, 0}, "up");
    expectNear(f.z, {0, 0, 1}, "z");
    expectNear(f.x, {1, 0, 0}, "x");
  }
  // A normal along z cannot face +z: the agent faces +x.
  const PinFrame side = texturePinFrame({0, 0, 0}, {0, 0, 5}, {0, 0, 1});
  expectNear(side.z, {1, 0, 0}, "z");
  expectNear(side.x, {0, 1, 0}, "x");
  const PinFrame none = texturePinFrame({0, 0, 0}, {0, 0, 0}, {0, 0, 0});
  expectNear(none.up, {0, 1, 0}, "up of a zero normal");
  for (float v : none.x) EXPECT_FALSE(std::isnan(v));
}

}  // namespace
