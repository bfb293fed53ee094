#include "core/TextHelpers.h"

#include "core/Text.h"

#include <maya/MAnimControl.h>
#include <maya/MGlobal.h>

namespace throng {

void splitString(const MString& separator, const MString& text, MStringArray* pieces) {
  pieces->clear();
  for (const std::string& piece : text::splitString(separator.asChar(), text.asChar()))
    pieces->append(piece.c_str());
}

int parseInt(const MString& text) {
  return text::parseInt(text.asChar());
}

float parseFloat(const MString& text) {
  return text::parseFloat(text.asChar());
}

MString joinWithUnderscore(const MString& text, const MString& separator) {
  return text::joinWithUnderscore(text.asChar(), separator.asChar()).c_str();
}

int parseBracketIndex(const MString& text) {
  return text::parseBracketIndex(text.asChar());
}

void parseParenFloats(const MString& text, MFloatArray* values) {
  std::vector<float> parsed;
  text::parseParenFloats(text.asChar(), &parsed);
  for (float v : parsed) values->append(v);
}

void replaceExtensionWithTex(MString* text) {
  std::string s = text->asChar();
  text::replaceExtensionWithTex(&s);
  *text = s.c_str();
}

MString shortToString(int value) {
  return text::shortToString(value).c_str();
}

MString intToString(int value) {
  return text::intToString(value).c_str();
}

MString floatToFixed(float value, int decimals) {
  return text::floatToFixed(value, decimals).c_str();
}

MString doubleToFixed(double value, int decimals) {
  return text::doubleToFixed(value, decimals).c_str();
}

MString paddedFrameNumber(int width, int offset) {
  return text::paddedFrameNumber(MAnimControl::currentTime().value(), width, offset).c_str();
}

MString stripNamespace(const MString& name) {
  return text::stripNamespace(name.asChar()).c_str();
}

bool isValidName(const MString& text) {
  return text::isValidName(text.asChar());
}

MString expandEnvPath(const MString& path) {
  MString expanded;
  const MStatus status =
      MGlobal::executePythonCommand(text::envPathExpansionCommand(path.asChar()).c_str(), expanded);
  return status ? expanded : path;
}

}  // namespace throng
