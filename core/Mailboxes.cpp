/*
 * Defines the one shared instance of each mailbox and switch, with the state it has when the
 * plug-in loads. The mailboxes start out null and both hold counters at 0, so no send or hold is
 * under way.
 */
#include "core/Mailboxes.h"

namespace throng {

Mailbox<MObjectArray> fetchedAgentNodes;
Mailbox<MDoubleArray> sharedDoubleArray;
Mailbox<MDoubleArray> emitterDoubleArray;
Mailbox<EmitterCacheStream> emitterCacheStream;
Mailbox<MFloatPointArray> trafficQuery;
Mailbox<MFloatPointArray> formationPoints;

int sharedDoubleIndex = -1;
unsigned char fetchModeFlag = 0;
unsigned char cacheScaleFlag = 0;
unsigned char fetchActiveFlag = 0;
unsigned char fetchNoHeaderFlag = 0;
unsigned char cacheSizingFlag = 0;
unsigned char skipRigMatchFlag = 0;
unsigned char fetchAltFormatFlag = 0;
unsigned char singleCacheScaleFlag = 0;
// Sound and vision ranges start hidden, hit points and action names shown.
unsigned char drawSwitches[4] = {0, 0, 1, 1};
unsigned char compoundBodySwitch = 0;
unsigned char fullRagdollFlag = 0;
unsigned char actionContinueFlag = 0;
int frameDriverHolds = 0;
int liveStepHolds = 0;
RagdollMaterial ragdollMaterial;

}  // namespace throng
