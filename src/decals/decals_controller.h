#pragma once
// The decal work of the menu scene: the UV areas with their layers, the decal camera that draws
// the layer quads into a square render target (which a car's "_DecalTex" shows live while it is
// decorated), the current area, layer and category, and each car's design files:
//   design file  P/Pelta/646563616c/636f6e666967<car>.sv   (text, see design_file.h)
//   decal texture P/Tex/<car>.png                          (RGBA, transparent black around the layers)
// with P the persistent data folder. Both files are replaced atomically.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "decals/decal_layer.h"
#include "decals/design_file.h"
#include "platform/core/core.h"
#include "profile/catalogue.h"

class Camera;
class Material;
class RenderTexture;
class Texture;
class Texture2D;

namespace DecalSystem {

class DecalSystemUI;
class DecalTouch;

class DecalsController : public Component {
 public:
  static inline Ref<DecalsController> instance;

  Ref<DecalSystemUI> decalSystemUI;
  DecalCategoryData categoryData;
  Ref<DecalTouch> decalTouch;
  std::vector<UVArea> uvAreas;  // fixed order: 0 right side, 1 top, 2 left side
  int resolution = 1024;
  std::string layerPrefab = "DecalLayer";  // template of the layer quads

  // Reads the UV areas of content/decals/uv_areas.json, and the views' drag turns into
  // viewDragTurns when given; false (logged) when the file is broken.
  static bool LoadAreas(std::vector<UVArea>& areas, float (*viewDragTurns)[3] = nullptr, const std::string& path = "");
  // The layer template: a 1 x 1 quad with a transparent clipping material, registered once.
  static void RegisterLayerTemplate(const std::string& name = "DecalLayer");

  void Init();

  // Binding a car: its paint shows the live target; its design (if any) is loaded for editing.
  void SetCarForDecal(std::shared_ptr<Material> mat, int i);
  void Reset();
  void StopFingerInput();

  // Layers.
  DecalLayer* AddLayer(int texIndex);
  DecalLayer* AddLayerNew(int areaIndex, int texIndex, int cat);
  void RemoveCurrentLayer();
  void FlipCurrentLayerHorizontally(bool flipped);
  void SetCurrentLayerPositionByCoordinate(Vector2 coord);
  void SetCurrentLayerImage(const DecalCategory& category, int index);

  // Selection.
  void SetCurrentArea(int index);
  void SetCurrentLayer(int index);
  void SetCurrentLayer(DecalLayer* layer);
  void SetCurrentCategory(int index);
  UVArea* GetCurrentArea() const { return currentUVArea; }
  DecalLayer* GetCurrentLayer() const { return currentLayer; }
  const DecalCategory* GetCurrentCategory() const { return currentCategory; }
  int GetCurrentAreaLayerCount() const;
  int GetAreaIndex(const UVArea* area) const;

  // ---- design files ----
  std::string GetSavePath() const;
  std::string GetSavePathTexture() const;
  bool SaveExists(const std::string& name) const;
  bool SaveExistsTexture(const std::string& name) const;
  std::string DesignFileName(int car) const { return saveFileName + std::to_string(car) + ".sv"; }
  bool HasDecalData(int car) const;
  std::string GetDecalForMultiplayer(int i) const;
  std::vector<std::string> GetSavePaths() const;
  std::vector<std::string> GetSaveNames() const;
  // Writes car i's design file and decal texture, and puts the texture on carMat.
  void SaveConfiguration(int i, std::shared_ptr<Material> carMat);
  void SaveTexture(const std::string& path, std::shared_ptr<Material> mat);
  // Rebuilds the layers from car i's design file; false when it stopped part way (logged, and the
  // file is copied aside as "<name>.broken" before anything can overwrite it).
  bool LoadConfiguration(int i);
  // The layers as the design file would hold them.
  Design CurrentDesign() const;
  DesignLimits Limits() const;
  // Rebuilds the layers from a design read already (the editor's own load and imports).
  bool ApplyDesign(const DesignRead& read);
  // The design of car i as a share code; empty when the car has none.
  std::string GetShareCode(int i) const;
  // Checks a share code whole and only then replaces the layers with it; false (the layers
  // untouched) for a damaged or foreign code, with what is wrong in *error and the localization
  // key of the player's message in *key.
  bool ImportShareCode(const std::string& code, std::string* error, std::string* key = nullptr);
  // Whether every layer's image has arrived (a texture saved earlier would miss them).
  bool ImagesLoaded() const;
  // Whether `mat` shows the live target now (between SetCarForDecal and the next save).
  bool IsEditing(const Material* mat) const { return mat && editing_.lock().get() == mat; }
  // Lets go of the bound car's paint without saving; it shows `keep` in "_DecalTex".
  void ReleaseCar(std::shared_ptr<Texture> keep);

  // The decal camera's target; the texture saved last, if any.
  std::shared_ptr<RenderTexture> renderTarget() const { return RT_Diffuse; }
  Camera* decalCamera() const { return camDiffuse; }
  // Reads the target back into a new RGBA texture (what the PNG is made of); of the decal target
  // only the rows that layers reach.
  std::shared_ptr<Texture2D> RenderTexture2Texture2D(RenderTexture& rt) const;
  // The rows of the decal target (from the bottom, [from, to)) that any layer can cover.
  std::vector<std::pair<int, int>> LayerRows() const;
  // An image file as a clamped texture; nullptr for a path with no image.
  static std::shared_ptr<Texture2D> LoadImage(const std::string& filePath);

  std::string savePathTexture = "Tex";
  std::string savePathData = "Pelta";
  std::string saveName = "646563616c";
  std::string saveFileName = "636f6e666967";

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  DecalLayer* GetLayerByIndex(int i) const;
  // Draws, reads back and packs the picture (noting the design text it shows) and stages it at
  // `path`; puts it on `mat`. Not ok, with the reason logged, when nothing can be written.
  // RenderTexture2Texture2D before the upload.
  std::shared_ptr<Texture2D> ReadBack(RenderTexture& rt) const;
  Files::Staged StageTexture(const std::string& path, std::string_view design, std::shared_ptr<Material> mat);
  Color defaultDecalColor = Color::white;
  Ref<Camera> camDiffuse;
  std::shared_ptr<RenderTexture> RT_Diffuse;
  std::map<const UVArea*, Ref<GameObject>> layersContainers;
  DecalLayer* currentLayer = nullptr;
  UVArea* currentUVArea = nullptr;
  const DecalCategory* currentCategory = nullptr;
  bool isInit = false;
  std::weak_ptr<Material> editing_;
};

// The saved decal texture of car i as a texture for its paint's "_DecalTex"; nullptr when the car
// has no design with layers. For the showroom and level cars when no editor runs.
std::shared_ptr<Texture2D> LoadSavedDecalTexture(int car);

// Shows a car's saved design on its paint whenever nothing else is in its "_DecalTex" slot: a car
// wears a wrap or its decal design, never both, and the editor's live picture while it is open.
class DecalDesignOnCar : public Component {
 public:
  int car = 0;
  std::shared_ptr<Material> paint;

  // Car `car` has a new design on disk: every car showing it loads it again.
  static void Forget(int car);

 protected:
  void LateUpdate() override;

 private:
  std::shared_ptr<Texture2D> shown_;
  int version_ = -1;
};

}  // namespace DecalSystem
