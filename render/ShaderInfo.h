#pragma once
/// The shader description that HrdRMShader and HrdRMDispMat carry in `shaderInfo`: fields separated
/// by "||" (0 the RenderMan shader's name, 2 the number of parameters, 3 onward one parameter
/// each); a parameter's items are separated by "," (0 its name, 3 its RenderMan type, 6 its
/// default, components separated by blanks). The text is typed by users and scripts, so a
/// description that announces more parameters than it holds yields the parameters it does hold,
/// and a parameter with fewer than seven items is left out.

#include <string>
#include <vector>

namespace throng {

struct ShaderParameter {
  std::string name;
  std::string type;                   ///< "string", "float", "color" …
  std::vector<std::string> defaults;  ///< the default's blank-separated components
};

struct ShaderDescription {
  std::string shader;
  std::vector<ShaderParameter> parameters;  ///< in the order of the description
};

/// Reads a description; empty fields keep their place.
ShaderDescription parseShaderInfo(const std::string& text);

/// The pieces of `text` between occurrences of `separator`, empty pieces included.
std::vector<std::string> splitKeepingEmpty(const std::string& text, const std::string& separator);

}  // namespace throng
