#pragma once
/// Base class of the commands that make tool contexts. Running the command makes a new context
/// through makeObj and names it (after the command, numbered, or as the command's one argument);
/// with -edit or -query and a context's name it hands the other flags to doEditFlags or
/// doQueryFlags, through the syntax that appendSyntax completes.

#include <maya/MArgParser.h>
#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>

class MPxContext;

namespace mhost {
struct Access;
}

class MPxContextCommand {
 public:
  MPxContextCommand() = default;
  virtual ~MPxContextCommand() = default;

  virtual MPxContext* makeObj() = 0;
  virtual MStatus doEditFlags();
  virtual MStatus doQueryFlags();
  virtual MStatus appendSyntax();

  /// The syntax appendSyntax adds to (it allows -edit and -query already). This host's MSyntax is
  /// a value: add to the reference (MSyntax& s = syntax()), not to a copy.
  MSyntax& syntax() { return syntax_; }
  /// The arguments of the running edit or query.
  MArgParser parser() const { return parser_; }

  static void setResult(bool value) { MPxCommand::setResult(value); }
  static void setResult(int value) { MPxCommand::setResult(value); }
  static void setResult(double value) { MPxCommand::setResult(value); }
  static void setResult(const MString& value) { MPxCommand::setResult(value); }

 private:
  friend struct mhost::Access;
  MSyntax syntax_;
  MArgParser parser_;
};
