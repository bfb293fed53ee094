#pragma once
// The text readers that the keyword language is defined by. Their quirks are part of the
// language (where a split stops, what a bracket index may be), so they are kept exactly.
//
// TODO(core helpers): these are the shared text helpers of the plug-in core; once the core's
// splitString, parseBracketIndex and parseParenFloats exist, the keyword code calls them and
// this file goes.

#include <string>
#include <vector>

namespace throng {
namespace detail {

/// Clears `pieces`, then cuts `text` at `separator` (case-sensitive): while the separator's first
/// occurrence in the rest lies at position 1 or later, the part in front of it becomes a piece
/// and the rest continues behind it; then the rest becomes the last piece unless it is empty or a
/// single blank. A separator at the very start of the rest ends the cutting, so that rest, the
/// separator included, is the last piece. An empty or single-blank text is its own only piece.
void splitString(const std::string& separator, const std::string& text, std::vector<std::string>* pieces);

/// The integer between the first "[" and the first "]", read as "%d" reads it (leading blanks, a
/// sign, digits); -1 unless it lies in 0 to 999, also when there is no such part or no digit.
int parseBracketIndex(const std::string& text);

/// Appends to `numbers` one float per piece of the text between the first "(" and the first ")",
/// cut at "," by splitString and read as "%f" reads it (a piece that does not start with a number
/// gives 0). An empty part in parentheses is one piece; a text without such a part adds nothing.
void parseParenFloats(const std::string& text, std::vector<float>* numbers);

}  // namespace detail
}  // namespace throng
