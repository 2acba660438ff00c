#include "level/input_manager.h"

namespace Tarvello {

// Out of line so that the class has one home for its vtable.
InputManager::~InputManager() = default;

}  // namespace Tarvello
