// The modelEditor command, as far as the host's one view goes: the renderer that draws it.
//   modelEditor -e -rendererName NAME [PANEL];   modelEditor -q -rendererName [PANEL];
// NAME is a registered viewport renderer, or "base_OpenGL_Renderer" for the host's own drawing.
// The panel, when named, must be the view's ("modelPanel4").

#include <maya/MArgDatabase.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>
#include <mayahost/Commands.h>
#include <mayahost/Strings.h>
#include <mayahost/Viewport.h>

namespace mhost {
namespace {

const char* const kHostRenderer = "base_OpenGL_Renderer";

MSyntax modelEditorSyntax() {
  MSyntax s;
  s.enableEdit();
  s.enableQuery();
  s.addFlag("-rnm", "-rendererName", MSyntax::kString);
  s.setObjectType(MSyntax::kStringObjects, 0, 1);
  return s;
}

void modelEditorCommand(const MArgDatabase& db, ScriptResult* out) {
  MStringArray panels;
  db.getObjects(panels);
  if (panels.length() > 0 && mhost::str(panels[0]) != kViewPanelName)
    throw CommandError("modelEditor: Object '" + mhost::str(panels[0]) + "' not found.");
  if (numberOf3dViewsSetting() < 1) throw CommandError("modelEditor: the host runs without 3-D views.");
  if (!db.isFlagSet("-rnm")) throw CommandError("modelEditor: only -rendererName is offered here.");
  if (db.isQuery()) {
    const std::string name = viewRenderer();
    out->setString(name.empty() ? kHostRenderer : name);
    return;
  }
  if (!db.isEdit()) throw CommandError("modelEditor: -rendererName needs -edit or -query.");
  MString name;
  db.getFlagArgument("-rnm", 0, name);
  const std::string wanted = mhost::str(name);
  if (!setViewRenderer(wanted == kHostRenderer ? std::string() : wanted))
    throw CommandError("modelEditor: no renderer named " + wanted + " is registered.");
}

const bool registeredModelEditor = [] {
  addHostCommand("modelEditor", modelEditorSyntax, modelEditorCommand);
  return true;
}();

}  // namespace
}  // namespace mhost
