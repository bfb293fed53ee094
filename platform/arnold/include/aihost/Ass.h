// A reader of Arnold scene files (.ass): node blocks "type { ... }" of parameters, each its name
// and its values, which may span lines (a matrix written as four rows, an array "count keys TYPE"
// with its elements on the lines after), "declare NAME CATEGORY TYPE" lines for user parameters,
// quoted strings that may hold blanks, comments after "#".
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct AtNode;

namespace aihost {

/// One parameter of a block: its name, its value tokens (quotes removed) and the line it begins on.
struct AssLine {
  std::string name;
  std::vector<std::string> values;
  int line = 0;
};

struct AssBlock {
  std::string type;
  int line = 0;
  std::vector<AssLine> lines;
};

/// Reads the blocks of `text`. A problem is reported as "file:line: what" and its line (or, for an
/// unclosed block, the rest of the text) is passed over.
std::vector<AssBlock> readAss(std::string_view text, const std::string& fileName, std::vector<std::string>* errors);

/// Makes the node of a block: its type, its declarations, then its values set through the
/// parameter types. Lines it cannot set are reported as "file:line: what" and passed over. Null
/// for a type the session does not know.
AtNode* makeNode(const AssBlock& block, const std::string& fileName, std::vector<std::string>* errors);

/// The text of a node: its type and name, then every set parameter with its type and value, and
/// arrays with their element and key counts, one line per key.
std::string dumpNode(const AtNode* node);

}  // namespace aihost
