#pragma once
// The passenger templates of the character catalogue: "Passenger0" to "Passenger4". Each is a
// parent object (placed by the level at its start marker) holding the passenger's root (tag
// "character", rigid body, capsule, Character, CharacterInteraction) and its animated model, a
// body of primitives on a joint hierarchy played by an Animator.
#include <string>

namespace Tarvello::Passengers {

inline constexpr int kCount = 5;

// "Passenger<index>".
std::string TemplateName(int index);
// Registers every passenger template with the current engine.
void Register();

}  // namespace Tarvello::Passengers
