#include "missions/registration.h"

namespace missions {

void registerMissionTypes() {}

}  // namespace missions
