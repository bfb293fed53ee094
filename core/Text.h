#pragma once
/// Host-free text helpers on UTF-8 std::string: splitting, number parsing and formatting, names,
/// and the string literals through which text enters MEL and Python commands. The host-string
/// forms in core/TextHelpers.h wrap these. Positions are character (code point) positions where
/// they differ from byte positions.

#include <string>
#include <vector>

namespace throng {
namespace text {

/// The pieces of `text` between occurrences of `separator`. "" and " " give themselves as the only
/// piece. Otherwise a piece is cut off while the separator occurs at position 1 or later of what
/// is left; an occurrence at position 0 ends the cutting, so the rest (separator included) is the
/// last piece, which is dropped when it is "" or " ". So "a,b," gives a, b and "a,,b" gives a, ",b".
std::vector<std::string> splitString(const std::string& separator, const std::string& text);

/// The integer that the text starts with (blanks and a sign allowed); 0 when there is none.
int parseInt(const std::string& text);
/// True when the text starts, after blanks, with an optional sign and a digit: parseInt reads a
/// number from it rather than answering 0 for want of one.
bool startsWithInteger(const std::string& text);
/// The float that the text starts with; 0 when there is none.
float parseFloat(const std::string& text);

/// The pieces of splitString joined with "_".
std::string joinWithUnderscore(const std::string& text, const std::string& separator);

/// The integer between the first "[" and the first "]"; -1 when it is below 0 or above 999, when a
/// bracket is missing or when no number stands there.
int parseBracketIndex(const std::string& text);

/// Appends one float per comma-separated piece of the text between the first "(" and the first ")"
/// (a piece that is no number gives 0); appends nothing when the parentheses are missing.
void parseParenFloats(const std::string& text, std::vector<float>* values);

/// Replaces everything from the last "." on by ".tex"; a text without "." is unchanged. The last
/// "." may lie in a folder name ("maps.old/wood" gives "maps.tex").
void replaceExtensionWithTex(std::string* text);

/// "%d" of the value cut to a signed 16-bit integer (40000 gives "-25536").
std::string shortToString(int value);
/// "%d" of the value.
std::string intToString(int value);
/// "%f" of the value, cut `decimals` characters after the "." (0 keeps the "." alone).
std::string floatToFixed(float value, int decimals);
std::string doubleToFixed(double value, int decimals);
/// The same text appended to `out`, without a string of its own (for long runs of numbers).
void appendDoubleFixed(double value, int decimals, std::string* out);

/// The integer part of `timeValue` (in the current time unit) plus `offset`, cut to 16 bits and
/// left-padded with "0" to `width` characters: frame 7 gives "0007", -3 gives "00-3".
std::string paddedFrameNumber(double timeValue, int width, int offset);

/// The name after its last ":" when its first ":" lies after position 0; otherwise the name.
std::string stripNamespace(const std::string& name);

/// A name made of the characters "A" to "z" (which take in "[", "\", "]", "^", "_" and "`"),
/// digits and "_", not starting with a digit; the empty text and any non-ASCII byte fail.
bool isValidName(const std::string& text);

/// The node name cut before the first `separator`, without its first namespace level, following
/// the naming rules of the action tables: "ns:walk_action_3" gives "walk"; a name whose separator
/// stands at position 0 or 1, or whose colon stands at position 0 or 1 or right before the
/// separator, is given back whole.
std::string nodeBaseName(const std::string& name, const std::string& separator);

/// The text as a MEL string literal in double quotes: backslash, double quote, line feed, carriage
/// return and tab escaped, so that the text reaches the command unchanged and cannot end it.
std::string melStringLiteral(const std::string& text);
/// The text as a Python string literal in `quote` (' or "): backslash, both quote characters,
/// line feed, carriage return and tab escaped.
std::string pythonStringLiteral(const std::string& text, char quote);

/// The MEL command that prints the text to the script editor, with a line end when `newline`.
std::string melPrintCommand(const std::string& text, bool newline);
/// The Python print statement of the text, ending with a line end.
std::string pythonPrintCommand(const std::string& text);

/// True when the path holds "${" and its first "}" stands after position 0: such paths are
/// expanded by the interface scripts before use.
bool needsEnvPathExpansion(const std::string& path);
/// The Python call of the interface scripts' envPath2AbsPath with the path as a string literal.
std::string envPathExpansionCommand(const std::string& path);

}  // namespace text
}  // namespace throng
