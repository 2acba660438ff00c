#pragma once
// The decal editor in the menu scene: the controller with its gesture component, the editor's
// panels and their templates, and the customisation bar's button that opens it on the player's
// car. Leaving the editor saves the design when the player changed it.
#include <string>

#include "profile/catalogue.h"

class RectTransform;

namespace DecalEditorScreen {

// Builds the editor under the menu canvas; the customisation bar `customize` gets its button.
void Build(RectTransform* root, RectTransform* customize, const Catalogue& catalogue);
// Opens the editor on the player's car (as the customisation bar's button does); false while
// that car is not on show.
bool Open();
// Leaves it, saving a changed design.
void Close();
// Copies the player's car's design as a share code to the clipboard, and sends it as a
// `decalShareCode` event (an offscreen run has no clipboard).
void Share();
// Writes a share code's design as car `car`'s design files (design file and texture) once its
// images have arrived; false with the reason in *error when the code cannot be used.
bool ImportDesign(const std::string& code, int car, std::string* error);

}  // namespace DecalEditorScreen
