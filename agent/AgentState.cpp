#include "agent/AgentState.h"

namespace throng {

void AgentMotionTrack::recordWorldTranslation(const float translation[3]) {
  bool first = true;
  for (float coordinate : lastWorldTranslation) first = first && coordinate == kNoTranslationYet;
  for (int i = 0; i < 3; ++i) {
    motionChange[i] = first ? 0.0f : translation[i] - lastWorldTranslation[i];
    lastWorldTranslation[i] = translation[i];
  }
  if (!first) measured = true;
}

}  // namespace throng
