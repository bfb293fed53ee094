#include "core/TextHelpers.h"

#include "core/Text.h"

#include <maya/MAnimControl.h>
#include <maya/MGlobal.h>

namespace throng {

void splitString(const MString& separator, const MString& text, MStringArray* pieces) {
  pieces->clear();
  for (const std::string& piece : text::splitString(separator.str(), text.str())) pieces->append(piece);
}

int parseInt(const MString& text) {
  return text::parseInt(text.str());
}

float parseFloat(const MString& text) {
  return text::parseFloat(text.str());
}

MString joinWithUnderscore(const MString& text, const MString& separator) {
  return text::joinWithUnderscore(text.str(), separator.str());
}

int parseBracketIndex(const MString& text) {
  return text::parseBracketIndex(text.str());
}

void parseParenFloats(const MString& text, MFloatArray* values) {
  std::vector<float> parsed;
  text::parseParenFloats(text.str(), &parsed);
  for (float v : parsed) values->append(v);
}

void replaceExtensionWithTex(MString* text) {
  std::string s = text->str();
  text::replaceExtensionWithTex(&s);
  *text = s;
}

MString shortToString(int value) {
  return text::shortToString(value);
}

MString intToString(int value) {
  return text::intToString(value);
}

MString floatToFixed(float value, int decimals) {
  return text::floatToFixed(value, decimals);
}

MString doubleToFixed(double value, int decimals) {
  return text::doubleToFixed(value, decimals);
}

MString paddedFrameNumber(int width, int offset) {
  return text::paddedFrameNumber(MAnimControl::currentTime().value(), width, offset);
}

MString stripNamespace(const MString& name) {
  return text::stripNamespace(name.str());
}

bool isValidName(const MString& text) {
  return text::isValidName(text.str());
}

MString expandEnvPath(const MString& path) {
  MString expanded;
  const MStatus status = MGlobal::executePythonCommand(text::envPathExpansionCommand(path.str()), expanded);
  return status ? expanded : path;
}

}  // namespace throng
