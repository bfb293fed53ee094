#ifndef AUTHORKIT_SCENEWATCH_H
#define AUTHORKIT_SCENEWATCH_H

#include <maya/MStatus.h>

// Reports the scene file messages in the script editor, and counts saves.
MStatus startSceneWatch();
MStatus stopSceneWatch();
int savesSeen();

#endif
