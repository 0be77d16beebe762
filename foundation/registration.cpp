#include "foundation/registration.h"

namespace foundation {

void registerFoundationTypes() {}

}  // namespace foundation
