#include "perception/SensorGatherBuffers.h"

namespace throng {

void SensorGatherBuffers::releaseBrainTables() {
  // Moving a fresh record in releases the list arrays first, then every member list.
  *this = SensorGatherBuffers();
}

}  // namespace throng
