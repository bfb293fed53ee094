// The host's own drawing of a view: every visible locator draws itself, placed by its DAG path,
// with the display status that the active selection gives it.

#include <maya/MDagPath.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MSelectionList.h>
#include <mayahost/Dag.h>
#include <mayahost/Scene.h>
#include <mayahost/Selection.h>

#include <GL/gl.h>

#include <vector>

#include "ViewportState.h"

namespace mhost {
namespace {

bool flag(Node* node, Attribute* attribute, bool fallback) {
  if (!attribute) return fallback;
  // The fallback answers only for a missing attribute. One that exists without a stored value is
  // read through numberValue with an empty Value instead.
  const Value* v = Scene::current().valueOf(PlugRef{node, attribute, {}});
  return numberValue(v ? *v : Value(), attribute) != 0.0;
}

// Hidden: visibility off, or a display override that hides it.
bool hidden(Node* node) {
  const DagAttributes& a = dagAttributes();
  if (!flag(node, a.visibility, true)) return true;
  Attribute* overrideEnabled = node->findAttribute("overrideEnabled");
  Attribute* overrideVisibility = node->findAttribute("overrideVisibility");
  // The two fallbacks differ so that a node lacking either override attribute is not hidden by it:
  // a missing overrideEnabled reads as off, a missing overrideVisibility as visible.
  return flag(node, overrideEnabled, false) && !flag(node, overrideVisibility, true);
}

struct DrawItem {
  Node* shape;
  MPxLocatorNode* locator;
  M3dView::DisplayStatus status;
};

// Depth first in child order; a hidden node hides everything below it.
void collect(Node* node, const std::vector<Node*>& selected, std::vector<DrawItem>* items) {
  for (Node* child : node->children()) {
    // Skipping here also skips the recursion below. The intermediate-object test is weaker: it
    // withholds only that locator, and its children are still visited.
    if (!child->isAlive() || hidden(child)) continue;
    if (child->hasFn(MFn::kLocator) && !flag(child, dagAttributes().intermediateObject, false)) {
      MPxNode* user = child->user();
      // The type test is what makes the downcast to MPxLocatorNode valid.
      if (user && user->type() == MPxNode::kLocatorNode) {
        items->push_back({child, static_cast<MPxLocatorNode*>(user), statusOf(child, selected)});
      }
    }
    collect(child, selected, items);
  }
}

void drawItem(const DrawItem& item, M3dView& view, M3dView::DisplayStyle style) {
  MDagPath path;
  // Leaving before the first push keeps the matrix and attribute stacks balanced.
  if (!MDagPath::getAPathTo(mhost::objectHandle(item.shape->shared_from_this()), path)) return;
  MMatrix world = path.inclusiveMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // MMatrix keeps its translation in the last row, so its memory order is already the column-major
  // order OpenGL expects and no transpose is needed.
  glMultMatrixd(&world.matrix[0][0]);
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  item.locator->draw(view, path, style, item.status);
  glPopClientAttrib();
  glPopAttrib();
  // glPopMatrix acts on the current mode's stack, so the mode is named again to pop the matrix
  // pushed above.
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

}  // namespace

std::vector<Node*> selectedNodes() {
  std::vector<Node*> selected;
  MSelectionList active = activeSelection();
  for (unsigned int i = 0; i < active.length(); ++i) {
    MObject o;
    // Selection order is kept, because statusOf takes the last entry as the lead.
    if (active.getDependNode(i, o)) selected.push_back(nodeOf(o));
  }
  return selected;
}

M3dView::DisplayStatus statusOf(Node* shape, const std::vector<Node*>& selected) {
  M3dView::DisplayStatus status = M3dView::kDormant;
  for (Node* n = shape; n && !isWorld(n); n = dagParent(n)) {
    for (size_t i = 0; i < selected.size(); ++i) {
      if (selected[i] != n) continue;
      if (i + 1 == selected.size()) return M3dView::kLead;
      // The walk goes on after an active match, since an ancestor may still be the lead. With
      // {shape, group} selected and shape under group, shape gives kActive, then group, the last
      // entry, gives kLead.
      status = M3dView::kActive;
    }
  }
  return status;
}

void drawSceneLocators(M3dView& view, M3dView::DisplayStyle style) {
  Node* world = worldNode();
  if (!world) return;
  std::vector<Node*> selected = selectedNodes();
  std::vector<DrawItem> items;
  collect(world, selected, &items);
  // Transparent locators and those that ask for it draw after the rest.
  for (const DrawItem& item : items) {
    if (!item.locator->drawLast() && !item.locator->isTransparent()) drawItem(item, view, style);
  }
  for (const DrawItem& item : items) {
    // This is the exact opposite of the first pass's test, so an item whose answers hold steady
    // draws once.
    if (item.locator->drawLast() || item.locator->isTransparent()) drawItem(item, view, style);
  }
}

}  // namespace mhost
