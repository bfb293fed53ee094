#include "physics/PostStepPhysics.h"

namespace throng {

PostStepPhysics& postStepPhysics() {
  static PostStepPhysics services;
  return services;
}

}  // namespace throng
