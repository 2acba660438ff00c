#include "app/decal_demo.h"

#include <string>

#include "decals/color_picker.h"
#include "decals/decal_system_ui.h"
#include "decals/decals_controller.h"
#include "platform/ui/ui.h"
#include "scenes/decal_editor_screen.h"

namespace {

using namespace DecalSystem;

void Press(Button* b) {
  if (b && b->interactable && b->gameObject()->activeInHierarchy()) b->onClick.Invoke();
}

Button* ButtonUnder(GameObject* parent, const std::string& path) {
  Transform* t = parent ? parent->transform()->Find(path) : nullptr;
  return t ? t->gameObject()->GetComponent<Button>() : nullptr;
}

// Add, the category, then thumbnail `image` of it: a new layer in the current view's area.
void AddDecal(DecalSystemUI& ui, const std::string& category, int categoryIndex, int image) {
  Press(ui.addLayerButton);
  Press(ButtonUnder(ui.categoryContent, category));
  const auto* thumbs = ui.Thumbnails(categoryIndex);
  if (thumbs && image < static_cast<int>(thumbs->size()))
    if (GameObject* thumb = (*thumbs)[image]) Press(ButtonUnder(thumb, "Button"));
}

}  // namespace

void DecalDemo::Update() {
  if ((wait_ -= Time::unscaledDeltaTime) > 0) return;
  wait_ = 0.3f;
  DecalSystemUI* ui = DecalSystemUI::instance;
  DecalsController* dc = DecalsController::instance;
  if (!ui || !dc) return;
  switch (step_) {
    case 0:
      // The player's car has to be on show before the editor can open on it.
      if (!DecalEditorScreen::Open()) {
        if (++tries_ > 200) {
          Log::Error("The decal demo found no player's car to decorate");
          Engine::Current().Quit();
        }
        return;
      }
      break;
    case 1:  // right side: the lightning bolt, in red
      Press(ui->rightViewButton);
      AddDecal(*ui, "Basic", 0, 6);
      if (ColorPicker* p = ui->colorPicker) p->CurrentColor(Color(0.9f, 0.1f, 0.1f, 1));
      break;
    case 2:
      Press(ui->editOkButton);
      break;
    case 3:  // left side: the chevrons, flipped so that they point to the nose there, in blue
      Press(ui->leftViewButton);
      AddDecal(*ui, "Basic", 0, 7);
      if (Toggle* t = ui->flipHToggle) t->SetIsOn(true);
      if (ColorPicker* p = ui->colorPicker) p->CurrentColor(Color(0.1f, 0.3f, 0.95f, 1));
      break;
    case 4:
      Press(ui->editOkButton);
      break;
    case 5:
      // The texture is saved from the images: wait until they are all in.
      if (!dc->ImagesLoaded() && ++tries_ < 400) return;
      DecalEditorScreen::Close();
      GameEvent("decalDemo").Add("layers", dc->CurrentDesign().LayerCount()).Emit();
      break;
    default:
      Engine::Current().Quit();
      return;
  }
  ++step_;
}
