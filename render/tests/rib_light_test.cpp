// Lights as RenderMan light sources, against the recorder: each kind in the plain, shadow and
// ray-traced shadow modes, the one numbering of shadow maps in the shadow pass, the shadow-map
// names, and what a light reads of the host (cone, decay, position and direction).

#include "render/RibLightData.h"

#include "RenderFixture.h"

#include <algorithm>

namespace {

using namespace rendertest;
using rihost::RibRequest;
using throng::RibLightData;
using throng::RibObj;

// The parameters every light mode may use beyond the standard ones, declared as the frame writer
// declares them before the world block.
void declareLightParameters() {
  RiDeclare(const_cast<char*>("decay"), const_cast<char*>("uniform float"));
  RiDeclare(const_cast<char*>("shadowmap"), const_cast<char*>("uniform string"));
  RiDeclare(const_cast<char*>("shadowname"), const_cast<char*>("uniform string"));
  RiDeclare(const_cast<char*>("samples"), const_cast<char*>("uniform float"));
}

// What the lights emit, in order, in `mode`, at the start of a shadow pass's numbering.
std::vector<RibRequest> recordLights(const std::vector<const RibObj*>& lights, int mode) {
  throng::LightExportContext& context = throng::lightExportContext();
  context.lightExportMode = mode;
  context.shadowMapIndex = 0;
  context.shadowPassImagePath = "/shots/shadow/cam/shot_shadow_.0001.tiff";
  std::vector<RibRequest> calls = recordCalls([&] {
    declareLightParameters();
    for (const RibObj* light : lights) light->emit();
  });
  context.lightExportMode = 0;
  calls.erase(std::remove_if(calls.begin(), calls.end(), [](const RibRequest& r) { return r.name != "LightSource"; }),
              calls.end());
  return calls;
}

// "shader: param param ..." of each light source.
std::vector<std::string> emittedLights(const std::vector<const RibObj*>& lights, int mode) {
  std::vector<std::string> out;
  for (const RibRequest& r : recordLights(lights, mode)) {
    std::string line = r.args[0].strings.front() + ":";
    for (const rihost::RibParam& p : r.params) line += " " + std::string(p.name());
    out.push_back(line);
  }
  return out;
}

RibRequest lightRequest(const RibObj& light, int mode) {
  const std::vector<RibRequest> calls = recordLights({&light}, mode);
  return calls.empty() ? RibRequest() : calls.front();
}

class RibLights : public RenderTest {
 protected:
  // A light shape of `type` named `name` under a transform `name`_t.
  static void makeLight(const std::string& type, const std::string& name, const std::string& settings = "") {
    mel("createNode transform -n " + name + "_t; createNode " + type + " -n " + name + " -p " + name + "_t;" +
        settings);
  }
};

TEST_F(RibLights, EachKindInEachMode) {
  makeLight("ambientLight", "amb", "setAttr amb.useRayTraceShadows 1;");
  makeLight("directionalLight", "sun", "setAttr sun.useRayTraceShadows 1; setAttr sun.shadowRays 6;");
  makeLight("pointLight", "bulb", "setAttr bulb.useRayTraceShadows 1;");
  makeLight("spotLight", "key", "setAttr key.useRayTraceShadows 1;");
  makeLight("spotLight", "fill");
  const RibObj amb(MObject::kNullObj, pathOf("amb")), sun(MObject::kNullObj, pathOf("sun")),
      bulb(MObject::kNullObj, pathOf("bulb")), key(MObject::kNullObj, pathOf("key")),
      fill(MObject::kNullObj, pathOf("fill"));
  const std::vector<const RibObj*> all = {&amb, &sun, &bulb, &key, &fill};
  const std::string cone = " from to coneangle conedeltaangle beamdistribution decay";
  const std::string spot = " intensity lightcolor" + cone;
  EXPECT_EQ(emittedLights(all, 0), (std::vector<std::string>{"ambientlight: intensity lightcolor decay",
                                                             "distantlight: intensity lightcolor from to",
                                                             "pointlight: intensity lightcolor from decay",
                                                             "spotlight:" + spot, "spotlight:" + spot}));
  // The shadow pass: the distant light adds its decay; a spot with ray-traced shadows is left out.
  EXPECT_EQ(emittedLights(all, 1), (std::vector<std::string>{"ambientlight: intensity lightcolor decay",
                                                             "distantlight: intensity lightcolor from to decay",
                                                             "pointlight: intensity lightcolor from decay",
                                                             "spotlight:" + spot}));
  // Ray-traced shadows: only the lights that cast them, the ambient one never.
  EXPECT_EQ(emittedLights(all, 2),
            (std::vector<std::string>{"shadowdistant: intensity lightcolor shadowname from to samples",
                                      "shadowpoint: intensity lightcolor shadowname from decay",
                                      "shadowspot: intensity lightcolor shadowname" + cone}));
  const RibRequest distant = lightRequest(sun, 2);
  EXPECT_EQ(distant.param("shadowname")->value.strings.front(), "raytrace");
  EXPECT_EQ(distant.param("samples")->value.floats.front(), 6.0f);
  // Mode numbers other than 1 and 2 emit the plain lights.
  EXPECT_EQ(emittedLights({&bulb}, 7), (std::vector<std::string>{"pointlight: intensity lightcolor from decay"}));
}

TEST_F(RibLights, ShadowMapsAreNumberedInOneSequence) {
  // Two depth-mapped spots with a plain spot between them, then a depth-mapped point light and a
  // third depth-mapped spot: every depth-mapped light takes a number, as in the shadow-map pass.
  makeLight("spotLight", "ns:spotLight1", "setAttr ns:spotLight1.useDepthMapShadows 1;");
  makeLight("spotLight", "plain");
  makeLight("spotLight", "rim", "setAttr rim.useDepthMapShadows 1;");
  makeLight("pointLight", "bulb", "setAttr bulb.useDepthMapShadows 1;");
  makeLight("spotLight", "back", "setAttr back.useDepthMapShadows 1;");
  std::vector<std::unique_ptr<RibObj>> lights;
  std::vector<const RibObj*> order;
  for (const char* name : {"ns:spotLight1", "plain", "rim", "bulb", "back"}) {
    lights.push_back(std::make_unique<RibObj>(MObject::kNullObj, pathOf(name)));
    order.push_back(lights.back().get());
  }
  const std::vector<RibRequest> calls = recordLights(order, 1);
  std::vector<std::string> maps;
  for (const RibRequest& r : calls) {
    if (r.args[0].strings.front() != "HrdSpotlightInv") continue;
    maps.push_back(r.param("shadowmap")->value.strings.front());
    EXPECT_EQ(r.param("intensity")->value.floats.front(), 3.0f);
  }
  EXPECT_EQ(maps, (std::vector<std::string>{"/shots/shadow/cam/ns_spotLight10_shot_shadow_.0001.tiff.shd",
                                            "/shots/shadow/cam/rim1_shot_shadow_.0001.tiff.shd",
                                            "/shots/shadow/cam/back3_shot_shadow_.0001.tiff.shd"}));
  EXPECT_EQ(throng::lightExportContext().shadowMapIndex, 4);
}

TEST_F(RibLights, ShadowMapNamesJoinTheImagesFolderAndFile) {
  mel("namespace -add ns; createNode spotLight -n ns:spotLight1;");
  const throng::ShadowMapNames names = throng::shadowMapFileNames(named("ns:spotLight1"), "F/N", 0);
  EXPECT_EQ(std::string(names.mapFile.asChar()), std::string(names.baseName.asChar()) + ".shd");
  EXPECT_NE(std::string(names.baseName.asChar()).find("F/ns_spotLight10_N"), std::string::npos);
  const throng::ShadowMapNames absolute = throng::shadowMapFileNames(named("ns:spotLight1"), "/x/F/N", 40000);
  EXPECT_EQ(std::string(absolute.mapFile.asChar()), "/x/F/ns_spotLight1-25536_N.shd");
}

TEST_F(RibLights, WhatALightReadsOfTheHost) {
  makeLight("spotLight", "key",
            "setAttr key_t.translate 1 2 3; setAttr key_t.rotateX -90; setAttr key.coneAngle 40;"
            "setAttr key.penumbraAngle 11.4591559; setAttr key.dropoff 2; setAttr key.decayRate 2;"
            "setAttr key.color 1 0.5 0.25; setAttr key.intensity 2;");
  makeLight("directionalLight", "sun", "setAttr sun.decayRate 3;");
  makeLight("ambientLight", "amb");
  const RibObj key(MObject::kNullObj, pathOf("key"));
  ASSERT_EQ(key.kind, throng::kRibLight);
  const auto& data = static_cast<const RibLightData&>(*key.data);
  EXPECT_EQ(data.lightKind, throng::kLightSpot);
  EXPECT_NEAR(data.coneangle, 0.349, 1e-3);  // 40 degrees of cone, half in radians
  EXPECT_NEAR(data.conedeltaangle, 0.1f, 1e-6);  // a penumbra of 0.2 radians
  EXPECT_EQ(data.beamdistribution, 2.0f);
  EXPECT_EQ(data.decay, 2.0f);
  EXPECT_EQ(data.lightcolor[1], 0.5f);
  EXPECT_EQ(data.intensity, 2.0f);
  EXPECT_EQ(data.samples, 4.0f);
  // Turned -90 degrees about x the light shines down.
  EXPECT_NEAR(data.from[0], 1, 1e-5);
  EXPECT_NEAR(data.from[1], 2, 1e-5);
  EXPECT_NEAR(data.from[2], 3, 1e-5);
  EXPECT_NEAR(data.to[1], 1, 1e-5);
  EXPECT_NEAR(data.to[2], 3, 1e-5);
  EXPECT_TRUE(data.matchesSample(data));

  // The ambient light has no decay rate: decay 0 where it is asked for.
  const RibObj amb(MObject::kNullObj, pathOf("amb"));
  const RibRequest ambient = lightRequest(amb, 0);
  EXPECT_EQ(ambient.param("decay")->value.floats.front(), 0.0f);
  const RibObj sun(MObject::kNullObj, pathOf("sun"));
  EXPECT_EQ(lightRequest(sun, 1).param("decay")->value.floats.front(), 3.0f);
  EXPECT_EQ(lightRequest(sun, 0).param("decay"), nullptr);
}

}  // namespace
