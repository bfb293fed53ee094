// The shader description of the shader holder nodes: fields in place even when empty, and only
// complete parameters from a description that is cut short or malformed.

#include "render/ShaderInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using throng::parseShaderInfo;
using throng::ShaderDescription;
using Texts = std::vector<std::string>;

Texts namesOf(const ShaderDescription& d) {
  Texts names;
  for (const throng::ShaderParameter& p : d.parameters) names.push_back(p.name);
  return names;
}

TEST(ShaderInfo, FieldsAndItemsKeepTheirPlaces) {
  const ShaderDescription d =
      parseShaderInfo("HrdSkin||||2||Kd,,,float,,,0.5||tint,a,b,color,c,d,1 0.5  1,extra||");
  EXPECT_EQ(d.shader, "HrdSkin");
  ASSERT_EQ(namesOf(d), (Texts{"Kd", "tint"}));
  EXPECT_EQ(d.parameters[0].type, "float");
  EXPECT_EQ(d.parameters[0].defaults, Texts{"0.5"});
  EXPECT_EQ(d.parameters[1].type, "color");
  EXPECT_EQ(d.parameters[1].defaults, (Texts{"1", "0.5", "1"}));
  // A string whose default is empty has no component.
  EXPECT_TRUE(parseShaderInfo("S||x||1||map,x,x,string,x,x,").parameters.at(0).defaults.empty());
}

TEST(ShaderInfo, OnlyCompleteParametersAreRead) {
  struct Case {
    const char* text;
    Texts names;
  };
  const Case cases[] = {
      {"", {}},
      {"HrdSkin", {}},
      {"HrdSkin||x", {}},
      {"HrdSkin||x||many||a,x,x,float,x,x,1", {}},
      {"HrdSkin||x||-1||a,x,x,float,x,x,1", {}},
      {"HrdSkin||x||4||a,x,x,float,x,x,1||b,x,x,float,x,x,2", {"a", "b"}},  // announces more than it holds
      {"HrdSkin||x||3||a,x,x,float,x,x,1||b,x,x||c,x,x,float,x,x,3", {"a", "c"}},  // one with too few items
      {"HrdSkin||x||1||a,x,x,float,x,x,1||b,x,x,float,x,x,2", {"a"}},  // fields beyond the count
  };
  for (const Case& c : cases) EXPECT_EQ(namesOf(parseShaderInfo(c.text)), c.names) << c.text;
}

}  // namespace
