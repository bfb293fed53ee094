#pragma once
/// MArgParser with the objects and selection-item arguments as selection lists.

#include <maya/MArgParser.h>
#include <maya/MSelectionList.h>

class MArgDatabase : public MArgParser {
 public:
  MArgDatabase() = default;
  MArgDatabase(const MSyntax& syntax, const MArgList& argList, MStatus* status = nullptr)
      : MArgParser(syntax, argList, status) {}

  using MArgParser::getCommandArgument;
  using MArgParser::getFlagArgument;
  using MArgParser::getObjects;
  /// Selection-item arguments name scene nodes; a name that matches nothing fails.
  MStatus getFlagArgument(const char* flag, unsigned int index, MSelectionList& result) const;
  MStatus getCommandArgument(unsigned int index, MSelectionList& result) const;
  /// The objects named on the call, or the active selection when there are none and the syntax
  /// uses the selection as its default.
  MStatus getObjects(MSelectionList& result) const;
};
