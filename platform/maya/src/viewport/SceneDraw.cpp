// The host's own drawing of a view: every visible locator draws itself.

#include "ViewportState.h"

namespace mhost {

void drawSceneLocators(M3dView&, M3dView::DisplayStyle) {}

}  // namespace mhost
