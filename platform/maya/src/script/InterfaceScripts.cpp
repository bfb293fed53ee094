// The minimal stand-ins of the product's interface scripts that the host ships, so that the
// plug-in's calls into them find a procedure (the Python ones are call forms in PythonForms.cpp).
// Each does nothing; tests and scenes may define their own in their place.

#include "../mel/MelInternal.h"

namespace mhost {
namespace mel {

const char* shippedMelProcedures() {
  return "global proc HrdInitThrong() {}\n";
}

}  // namespace mel
}  // namespace mhost
