/*
 * Extends the reads of MArgParser with ones that fill a selection list: an argument is read as
 * text, then added to the list by name.
 */
#include <maya/MArgDatabase.h>

#include <mayahost/Selection.h>

MStatus MArgDatabase::getFlagArgument(const char* flag, unsigned int index, MSelectionList& result) const {
  MString name;
  MStatus s = MArgParser::getFlagArgument(flag, index, name);
  if (!s) return s;
  return result.add(name);
}

MStatus MArgDatabase::getCommandArgument(unsigned int index, MSelectionList& result) const {
  MString name;
  MStatus s = MArgParser::getCommandArgument(index, name);
  if (!s) return s;
  return result.add(name);
}

MStatus MArgDatabase::getObjects(MSelectionList& result) const {
  result.clear();
  const MArgList& objects = objectArgs();
  // The active selection stands in only when no object was given and the syntax allows it.
  if (objects.length() == 0 && parsedSyntax().selectionAsDefault()) {
    result = mhost::activeSelection();
    return MS::kSuccess;
  }
  for (unsigned int k = 0; k < objects.length(); ++k) {
    MStatus s = result.add(objects.asString(k));
    // Stops at the first name refused; earlier ones stay in the result.
    if (!s) return s;
  }
  return MS::kSuccess;
}
