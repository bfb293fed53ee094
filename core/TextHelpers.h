#pragma once
/// Text helpers on host strings, as the keyword parsers, file and node namers and number printers
/// use them. Positions are character positions. The rules are those of core/Text.h.

#include <maya/MFloatArray.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>

namespace throng {

/// Clears `pieces` and fills it with text::splitString(separator, text).
void splitString(const MString& separator, const MString& text, MStringArray* pieces);
int parseInt(const MString& text);
float parseFloat(const MString& text);
MString joinWithUnderscore(const MString& text, const MString& separator);
/// The number between "[" and "]", or -1 (no index).
int parseBracketIndex(const MString& text);
/// Appends the comma-separated numbers between "(" and ")" to `values` (not cleared).
void parseParenFloats(const MString& text, MFloatArray* values);
void replaceExtensionWithTex(MString* text);
MString shortToString(int value);
MString intToString(int value);
MString floatToFixed(float value, int decimals);
MString doubleToFixed(double value, int decimals);
/// The current frame (the integer part of the current time) plus `offset`, cut to 16 bits and
/// padded with "0" to `width` characters: "0007", "12345", "00-3".
MString paddedFrameNumber(int width, int offset);
MString stripNamespace(const MString& name);
bool isValidName(const MString& text);

/// The path expanded by the interface scripts' envPath2AbsPath, which receives the path exactly
/// (as an escaped Python string literal). When the call fails (the host has shown its error), the
/// path is given back unchanged. Main thread only.
MString expandEnvPath(const MString& path);

}  // namespace throng
