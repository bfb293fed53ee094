// Tool contexts: MPxContext, MPxContextCommand and MEvent, the contexts that context commands
// make, the current tool, and the commands setToolTo, currentCtx and the host-only hostToolEvent
// (scripted mouse events for tests and scripts:
//   hostToolEvent -press|-drag|-release|-hold X Y [-shift] [-ctrl] [-button 1|2|3];
//   hostToolEvent -enterRegion;).

#include <mayahost/Tools.h>

#include <maya/MArgDatabase.h>
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>
#include <maya/MStringArray.h>
#include <mayahost/Access.h>
#include <mayahost/Commands.h>
#include <mayahost/NodeClass.h>
#include <mayahost/Strings.h>

#include <algorithm>
#include <cmath>
#include <memory>

// ---- MEvent ----

MStatus MEvent::getPosition(short& x, short& y) const {
  x = x_;
  y = y_;
  return MS::kSuccess;
}

MStatus MEvent::setPosition(short x, short y) {
  x_ = x;
  y_ = y;
  return MS::kSuccess;
}

MEvent::MouseButtonType MEvent::mouseButton(MStatus* status) const {
  if (status) *status = MS::kSuccess;
  return button_;
}

MStatus MEvent::setMouseButton(MouseButtonType button) {
  button_ = button;
  return MS::kSuccess;
}

MStatus MEvent::setModifiers(int modifiers) {
  modifiers_ = modifiers;
  return MS::kSuccess;
}

bool MEvent::isModifierKeyRelease(MStatus* status) const {
  if (status) *status = MS::kSuccess;
  // No setter here records a key release, so the answer is a constant no.
  return false;
}

bool MEvent::isModifierNone(MStatus* status) const {
  if (status) *status = MS::kSuccess;
  // The mouse button is kept apart from modifiers_, so a plain left press still counts as having
  // no modifier.
  return modifiers_ == 0;
}

bool MEvent::isModifierShift(MStatus* status) const {
  if (status) *status = MS::kSuccess;
  return (modifiers_ & shiftKey) != 0;
}

bool MEvent::isModifierControl(MStatus* status) const {
  if (status) *status = MS::kSuccess;
  return (modifiers_ & controlKey) != 0;
}

bool MEvent::isModifierLeftMouseButton(MStatus* status) const {
  if (status) *status = MS::kSuccess;
  // Despite the name this compares the stored button, not a modifier bit, so it can be true while
  // isModifierNone is true as well.
  return button_ == kLeftMouse;
}

bool MEvent::isModifierMiddleMouseButton(MStatus* status) const {
  if (status) *status = MS::kSuccess;
  return button_ == kMiddleMouse;
}

// ---- MPxContext ----

void MPxContext::toolOnSetup(MEvent&) {}
void MPxContext::toolOffCleanup() {}
MStatus MPxContext::doPress(MEvent&) {
  // The event handlers succeed without doing anything, which lets a bare MPxContext stand as a
  // working tool; ToolState uses one that way. A derived context overrides just the events it
  // needs.
  return MS::kSuccess;
}
MStatus MPxContext::doRelease(MEvent&) {
  return MS::kSuccess;
}
MStatus MPxContext::doDrag(MEvent&) {
  return MS::kSuccess;
}
MStatus MPxContext::doHold(MEvent&) {
  return MS::kSuccess;
}
MStatus MPxContext::doEnterRegion(MEvent&) {
  return MS::kSuccess;
}
void MPxContext::getClassName(MString& name) const {
  name = "MPxContext";
}

MStatus MPxContext::setTitleString(const MString& title) {
  title_ = title;
  return MS::kSuccess;
}

MStatus MPxContext::setHelpString(const MString& help) {
  help_ = help;
  return MS::kSuccess;
}

MStatus MPxContext::setImage(const MString& image, ImageIndex index) {
  // The index goes straight into images_, so values outside kImage1 to kImage3 are refused before
  // the array is touched.
  if (index < kImage1 || index > kImage3) return MS::kInvalidParameter;
  images_[index] = image;
  return MS::kSuccess;
}

MString MPxContext::image(ImageIndex index, MStatus* status) const {
  const bool ok = index >= kImage1 && index <= kImage3;
  if (status) *status = ok ? MS::kSuccess : MS::kInvalidParameter;
  // A bad index gives an empty string, the same as an image set to an empty name; the status tells
  // the two apart.
  return ok ? images_[index] : MString();
}

MStatus MPxContext::setCursor(int) {
  // The cursor is accepted and dropped, so a tool that sets one carries on as if it had worked.
  return MS::kSuccess;
}

// ---- MPxContextCommand ----

MStatus MPxContextCommand::doEditFlags() {
  // Success is the default, so editing a context whose command has no edit handling of its own is
  // not reported as an error by runContextCommand.
  return MS::kSuccess;
}
MStatus MPxContextCommand::doQueryFlags() {
  return MS::kSuccess;
}
MStatus MPxContextCommand::appendSyntax() {
  return MS::kSuccess;
}

namespace mhost {
namespace {

// ToolState creates the context of this name, and dropContextsOf falls back to it when the current
// tool's command goes away.
const char* const kSelectTool = "selectSuperContext";

// An entry owns both the context and the command that made it, because later -edit and -query runs
// are answered by that same command object. Members are destroyed in reverse order, so the context
// goes before its command.
struct ContextEntry {
  std::string name;
  std::string commandName;  ///< "" for the host's own
  std::unique_ptr<MPxContextCommand> command;
  std::unique_ptr<MPxContext> context;
};

struct ToolState {
  std::vector<ContextEntry> contexts;
  std::string current = kSelectTool;
  ToolState() {
    ContextEntry select;
    // This entry has an empty commandName and a null command. The commandName comparison in
    // runContextCommand turns named commands away before the null pointer could be used.
    select.name = kSelectTool;
    select.context = std::make_unique<MPxContext>();
    contexts.push_back(std::move(select));
  }
};

ToolState& tools() {
  static ToolState* state = new ToolState;  // outlives the plug-ins' unloading at exit
  return *state;
}

// The pointer leads into the contexts vector, so adding or erasing an entry makes it stale. Use it
// at once and do not keep it across such a change.
ContextEntry* findEntry(const std::string& name) {
  for (ContextEntry& e : tools().contexts) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

// The syntax of a context command: -edit, -query, the context's name, and the command's own.
MSyntax contextSyntax(MPxContextCommand& command) {
  MSyntax& s = command.syntax();
  // syntax() gives the command's own object, which appendSyntax then extends. It is reset first so
  // that flags do not pile up, and the host's part must be in place before the command adds to it.
  s = MSyntax();
  s.enableEdit();
  s.enableQuery();
  s.setObjectType(MSyntax::kStringObjects, 0, 1);
  command.appendSyntax();
  return s;
}

std::string objectName(const MArgParser& parser) {
  MStringArray objects;
  parser.getObjects(objects);
  return objects.length() > 0 ? mhost::str(objects[0]) : std::string();
}

}  // namespace

MStatus runContextCommand(CommandRecord* record, const MArgList& args, std::string* error) {
  const std::string& commandName = record->name;
  // Each run makes a new command. On -edit or -query it serves only to supply the syntax and is
  // freed on return; on creation it moves into the new entry.
  std::unique_ptr<MPxContextCommand> command(
      record->creator ? static_cast<MPxContextCommand*>(record->creator()) : nullptr);
  if (!command) {
    *error = "The command " + commandName + " could not be created.";
    return MS::kFailure;
  }
  MStatus s;
  MArgParser parser(contextSyntax(*command), args, &s);
  if (!s) {
    *error = mhost::parseErrorOf(parser);
    return s;
  }
  const std::string name = objectName(parser);
  if (parser.isEdit() || parser.isQuery()) {
    ContextEntry* entry = findEntry(name);
    // The context must come from this very command. Otherwise the stored command would be handed
    // arguments parsed with another command's syntax.
    if (!entry || entry->commandName != commandName) {
      *error = commandName + ": Object '" + name + "' not found.";
      return MS::kFailure;
    }
    // The stored command must get the new parser before its handler runs, because the flags were
    // parsed here and not by that object.
    mhost::Access::setContextParser(*entry->command, parser);
    s = parser.isEdit() ? entry->command->doEditFlags() : entry->command->doQueryFlags();
    if (!s) *error = commandName + ": the " + (parser.isEdit() ? "edit" : "query") + " failed.";
    return s;
  }
  std::string made = name;
  if (made.empty()) {
    // The empty start value forces at least one round, then numbers are tried upwards until one is
    // free. If fooCtx1 exists, the command fooCtx makes fooCtx2; a number freed earlier is used
    // again.
    for (int i = 1; made.empty() || findEntry(made); ++i) made = commandName + std::to_string(i);
  } else if (findEntry(made)) {
    *error = commandName + ": a tool context named " + made + " exists already.";
    return MS::kFailure;
  }
  // The context is made before anything is stored, so a null result leaves the list of contexts
  // unchanged.
  std::unique_ptr<MPxContext> context(command->makeObj());
  if (!context) {
    *error = commandName + ": the tool context could not be made.";
    return MS::kFailure;
  }
  ContextEntry entry;
  entry.name = made;
  entry.commandName = commandName;
  entry.command = std::move(command);
  entry.context = std::move(context);
  tools().contexts.push_back(std::move(entry));
  // The result is the context's name, which a script passes on to setToolTo or to a later -edit.
  currentCommandResult().setString(made);
  return MS::kSuccess;
}

MStatus setCurrentTool(const std::string& name, std::string* error) {
  // The lookup comes before the old tool is cleaned up, so an unknown name leaves the current tool
  // running undisturbed.
  ContextEntry* next = findEntry(name);
  if (!next) {
    if (error) *error = "setToolTo: Object '" + name + "' not found.";
    return MS::kInvalidParameter;
  }
  if (ContextEntry* old = findEntry(tools().current)) old->context->toolOffCleanup();
  // The name changes between cleanup and setup, so a toolOnSetup that asks for the current tool
  // already sees itself. Choosing the tool that is current runs both steps on it again.
  tools().current = name;
  // Setup gets a default-made event: no position, button or modifier is filled in.
  MEvent setup;
  next->context->toolOnSetup(setup);
  return MS::kSuccess;
}

std::string currentTool() {
  return tools().current;
}

std::vector<std::string> toolContexts() {
  std::vector<std::string> names;
  for (const ContextEntry& e : tools().contexts) names.push_back(e.name);
  return names;
}

MPxContext* findToolContext(const std::string& name) {
  ContextEntry* e = findEntry(name);
  return e ? e->context.get() : nullptr;
}

MStatus sendToolEvent(ToolEventKind kind, short x, short y, int modifiers, MEvent::MouseButtonType button) {
  ContextEntry* entry = findEntry(tools().current);
  if (!entry) return MS::kFailure;
  MEvent event;
  event.setPosition(x, y);
  event.setModifiers(modifiers);
  event.setMouseButton(button);
  MPxContext* c = entry->context.get();
  switch (kind) {
    case ToolEventKind::Press:
      // The tool's own status is passed back, so a failing handler becomes an error in
      // hostToolEvent.
      return c->doPress(event);
    case ToolEventKind::Drag:
      return c->doDrag(event);
    case ToolEventKind::Release:
      return c->doRelease(event);
    case ToolEventKind::Hold:
      return c->doHold(event);
    case ToolEventKind::EnterRegion:
      return c->doEnterRegion(event);
  }
  // This is reached only by a kind outside the enumerators.
  return MS::kFailure;
}

void dropContextsOf(const std::string& commandName) {
  ToolState& state = tools();
  ContextEntry* current = findEntry(state.current);
  if (current && current->commandName == commandName) {
    // Cleanup has to run while the context still exists, since the erase below destroys it. The
    // fallback sets the name directly without calling toolOnSetup, which is empty for the plain
    // context behind the select tool.
    current->context->toolOffCleanup();
    state.current = kSelectTool;
  }
  // Erasing frees the contexts and their commands, so pointers got from findToolContext for them
  // end here.
  state.contexts.erase(std::remove_if(state.contexts.begin(), state.contexts.end(),
                                      [&](const ContextEntry& e) { return e.commandName == commandName; }),
                       state.contexts.end());
}

// ---- commands ----

namespace {

MSyntax setToolToSyntax() {
  MSyntax s;
  s.addArg(MSyntax::kString);
  return s;
}

void setToolToCommand(const MArgDatabase& db, ScriptResult*) {
  MString name;
  db.getCommandArgument(0, name);
  std::string error;
  if (!setCurrentTool(mhost::str(name), &error)) throw CommandError(error);
}

MSyntax currentCtxSyntax() {
  return MSyntax();
}

void currentCtxCommand(const MArgDatabase&, ScriptResult* out) {
  out->setString(currentTool());
}

MSyntax toolEventSyntax() {
  MSyntax s;
  const char* const events[][2] = {{"-p", "-press"}, {"-d", "-drag"}, {"-r", "-release"}, {"-h", "-hold"}};
  // Taking positions as doubles lets pixel() see a fraction and refuse it.
  for (const auto& f : events) s.addFlag(f[0], f[1], MSyntax::kDouble, MSyntax::kDouble);
  s.addFlag("-er", "-enterRegion");
  s.addFlag("-sh", "-shift");
  s.addFlag("-ct", "-ctrl");
  s.addFlag("-b", "-button", MSyntax::kDouble);
  return s;
}

short pixel(const MArgDatabase& db, const char* flag, unsigned int index) {
  double v = 0;
  db.getFlagArgument(flag, index, v);
  // The range is tested before the cast because converting a double that does not fit a short is
  // undefined. So 12 passes, while 12.5, 40000 and NaN raise the error.
  if (!std::isfinite(v) || v < -32768 || v > 32767 || v != std::floor(v))
    throw CommandError("hostToolEvent: " + std::string(flag) + " takes two whole pixel numbers.");
  return static_cast<short>(v);
}

void toolEventCommand(const MArgDatabase& db, ScriptResult*) {
  struct Kind {
    const char* flag;
    ToolEventKind kind;
  };
  const Kind kinds[] = {{"-p", ToolEventKind::Press},
                        {"-d", ToolEventKind::Drag},
                        {"-r", ToolEventKind::Release},
                        {"-h", ToolEventKind::Hold},
                        {"-er", ToolEventKind::EnterRegion}};
  const Kind* chosen = nullptr;
  for (const Kind& k : kinds) {
    if (!db.isFlagSet(k.flag)) continue;
    // A second event flag is refused, as the flags' order is not known here and one would have to
    // be dropped silently.
    if (chosen) throw CommandError("hostToolEvent: one event at a time.");
    chosen = &k;
  }
  if (!chosen) throw CommandError("hostToolEvent: -press, -drag, -release, -hold or -enterRegion is needed.");
  short x = 0, y = 0;
  // Entering a region takes no coordinates, so that event is sent at 0, 0.
  if (chosen->kind != ToolEventKind::EnterRegion) {
    x = pixel(db, chosen->flag, 0);
    y = pixel(db, chosen->flag, 1);
  }
  int modifiers =
      (db.isFlagSet("-sh") ? MEvent::shiftKey : 0) | (db.isFlagSet("-ct") ? MEvent::controlKey : 0);
  MEvent::MouseButtonType button = MEvent::kLeftMouse;
  if (db.isFlagSet("-b")) {
    double b = 0;
    db.getFlagArgument("-b", 0, b);
    // The exact comparison also turns away fractions such as 1.5.
    if (b != 1 && b != 2 && b != 3) throw CommandError("hostToolEvent: -button takes 1, 2 or 3.");
    button = b == 1 ? MEvent::kLeftMouse : b == 2 ? MEvent::kMiddleMouse : MEvent::kRightMouse;
  }
  if (!sendToolEvent(chosen->kind, x, y, modifiers, button))
    throw CommandError("hostToolEvent: the tool " + currentTool() + " failed the event.");
}

// The commands are registered as a side effect of initialising this constant; its value carries no
// information.
const bool registeredTools = [] {
  addHostCommand("setToolTo", setToolToSyntax, setToolToCommand);
  addHostCommand("currentCtx", currentCtxSyntax, currentCtxCommand);
  addHostCommand("hostToolEvent", toolEventSyntax, toolEventCommand);
  return true;
}();

}  // namespace
}  // namespace mhost
