#include "fps/registration.h"

namespace fps {

void registerFpsTypes() {}

}  // namespace fps
