/*
 * Keeps a car's decals as quads before an orthographic camera, whose square target is the car's
 * decal texture during editing. Init builds the camera and one container per area; the current
 * area, category and layer then decide what the editing methods act on. SetCarForDecal binds a
 * material and loads its design. SaveConfiguration writes the design text and a picture stamped
 * with that text's checksum, and LoadSavedDecalTexture refuses a picture whose stamp differs. A
 * version count per car tells the DecalDesignOnCar components when to load again.
 */
#include "decals/decals_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>

#include "decals/decal_system_ui.h"
#include "decals/decal_touch.h"
#include "decals/share_code.h"
#include "platform/assets/assets.h"
#include "platform/render/render.h"
#include "platform/storage/storage.h"

namespace DecalSystem {
namespace {

// The authored areas as content/decals/uv_areas.json holds them; rectangles are [x, y, w, h].
struct AreaRecord {
  int id = 0;
  std::string name;
  std::vector<float> rect;
  std::vector<float> defaultDecalRect;
  std::optional<float> newDecalTurn;
  template <class V> void Visit(V& v) {
    v("id", id);
    v("name", name);
    v("rect", rect);
    v("defaultDecalRect", defaultDecalRect);
    v("newDecalTurn", newDecalTurn);
  }
};
struct AreaFile {
  std::vector<AreaRecord> areas;
  std::vector<float> viewDragTurns;
  template <class V> void Visit(V& v) {
    v("areas", areas);
    v("viewDragTurns", viewDragTurns);
  }
};

// Gives "a/b" for "a/b/c.png", and an empty string for a path without a slash.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Default folder and file names, for readers that run without a controller.
std::string DesignFolder() { return Paths::PersistentDataPath() + "/Pelta/646563616c"; }
// The controller builds its own paths from its fields and DesignFileName. Both ways must lead to
// the same files, or LoadSavedDecalTexture will not find what SaveConfiguration wrote.
std::string DesignFilePath(int car) { return DesignFolder() + "/636f6e666967" + std::to_string(car) + ".sv"; }
std::string TexturePath(int car) { return Paths::PersistentDataPath() + "/Tex/" + std::to_string(car) + ".png"; }

// The saved picture notes which design text it shows: its CRC-32 and length.
constexpr std::string_view kDesignNote = "design";
// The longest stamp is eight hex digits, a colon, twenty digits of a 64-bit length and the closing
// zero, 30 bytes, so the buffer of 32 holds it.
std::string DesignStamp(std::string_view design) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%08x:%zu", Deflate::Crc32(design), design.size());
  return stamp;
}

}  // namespace

// Fills a local list and hands it over once the whole file has passed its checks, so a failure
// leaves the caller's areas and turns as they were. Load the controller's own areas before Init,
// which stores the addresses of the list's elements.
bool DecalsController::LoadAreas(std::vector<UVArea>& areas, float (*viewDragTurns)[3], const std::string& pathIn) {
  const std::string path = pathIn.empty() ? Paths::ContentPath("decals/uv_areas.json") : pathIn;
  AreaFile file;
  std::string error;
  if (!Json::ReadFile(path, file, &error)) {
    Log::Error("The decal areas cannot be read: " + error);
    return false;
  }
  std::vector<UVArea> out;
  for (const AreaRecord& r : file.areas) {
    if (r.rect.size() != 4 || r.defaultDecalRect.size() != 4) {
      Log::Error("The decal area \"" + r.name + "\" needs two rectangles of four numbers");
      return false;
    }
    const Rect rect{r.rect[0], r.rect[1], r.rect[2], r.rect[3]};
    const Rect def{r.defaultDecalRect[0], r.defaultDecalRect[1], r.defaultDecalRect[2], r.defaultDecalRect[3]};
    out.emplace_back(r.id, r.name, rect, def, Color::black, Color::white, 0.9f);
    out.back().newDecalTurn = r.newDecalTurn;
  }
  // A file without turns is valid and leaves the caller's turns unchanged; any other count than
  // three rejects the file, areas included.
  if (!file.viewDragTurns.empty() && file.viewDragTurns.size() != 3) {
    Log::Error("viewDragTurns of the decal areas needs three angles (left, top, right view)");
    return false;
  }
  areas = std::move(out);
  if (viewDragTurns && file.viewDragTurns.size() == 3)
    for (int v = 0; v < 3; ++v) (*viewDragTurns)[v] = file.viewDragTurns[v];
  return true;
}

// A name that is already registered keeps its template, so a second controller does no harm here.
// Each run of the builder makes a new material, so the quads it builds do not share one image.
void DecalsController::RegisterLayerTemplate(const std::string& name) {
  Engine& engine = Engine::Current();
  if (engine.HasTemplate(name)) return;
  engine.RegisterTemplate(name, [] {
    GameObject* quad = CreatePrimitive(PrimitiveType::Quad, "DecalLayer");
    auto m = std::make_shared<Material>(Shader::Find("Tarvello/Decal Clipping"));
    // Shows nothing until the layer's own image arrives.
    static const std::uint8_t clear[4] = {0, 0, 0, 0};
    m->SetMainTexture(std::make_shared<Texture2D>(1, 1, TextureFormat::RGBA32, clear));
    quad->GetComponent<MeshRenderer>()->SetSharedMaterial(m);
    return quad;
  });
}

// The first controller stays the instance; a later one destroys its whole game object, not just
// this component.
void DecalsController::Awake() {
  if (instance && instance.get() != this) {
    Object::Destroy(gameObject());
    return;
  }
  instance = this;
  // isInit starts clear; an Init called while the scene was being built stays done.
}

void DecalsController::OnDestroy() {
  // A duplicate that Awake turned away ends up here too and must not clear the pointer to the live
  // controller.
  if (instance.get() == this) instance = nullptr;
}

void DecalsController::Start() { Init(); }

// Start calls this, but so do the methods that may run before Start, such as SetCarForDecal and
// AddLayer. After the first run isInit turns further calls into no-ops.
void DecalsController::Init() {
  if (isInit) return;
  if (auto* touch = GetComponent<DecalTouch>()) decalTouch = touch;
  RegisterLayerTemplate(layerPrefab);
  Assets::AddTextureFolder("decals");

  RT_Diffuse = std::make_shared<RenderTexture>(resolution, resolution, 0);
  RT_Diffuse->name = "DecalTarget";
  RT_Diffuse->Create();
  GameObject* camObject = GameObject::Create("CameraDiffuse");
  auto* cam = camObject->AddComponent<Camera>();
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = Color::clear;
  cam->targetTexture = RT_Diffuse;
  cam->orthographic = true;
  // Half the height of the view, so the picture is one world unit high and, being square, one
  // wide. A layer's size is therefore a share of the texture: at a resolution of 1024, a quad 0.25
  // wide covers 256 pixels. LayerRows and the gesture code go through this camera's projection.
  cam->orthographicSize = 0.5f;
  cam->nearClipPlane = 0;
  cam->farClipPlane = 10;
  cam->allowMSAA = false;
  cam->cullingMask = 1 << kDecalRenderLayer;
  // Draws only while a car is being decorated: between SetCarForDecal and the next save.
  cam->SetEnabled(false);
  camDiffuse = cam;
  // The gesture component may have looked for the camera before it existed.
  if (DecalTouch* touch = decalTouch; touch && !touch->Camera) touch->Camera = cam;
  GameObject* root = GameObject::Create("Layers", camObject->transform());
  // The view reaches from -0.5 to 0.5 both ways, so this puts the origin of the containers at the
  // picture's top left corner, the corner from which area rectangles are measured.
  root->transform()->SetLocalPosition({-0.5f, 0.5f, 0});
  layersContainers.clear();
  for (UVArea& area : uvAreas) {
    GameObject* container = GameObject::Create(area.name, root->transform());
    // The key is the address of an element of uvAreas. Growing or replacing that vector after this
    // point would leave these keys, and currentUVArea, pointing at dead elements.
    layersContainers[&area] = container;
    area.layers.clear();
  }
  isInit = true;
  currentUVArea = uvAreas.empty() ? nullptr : &uvAreas[0];
}

// ---- binding a car -----------------------------------------------------------------------------

void DecalsController::SetCarForDecal(std::shared_ptr<Material> mat, int i) {
  Init();
  // The car wears the live target itself, so an edit shows on it as soon as the camera draws,
  // without a copy.
  if (mat) mat->SetTexture("_DecalTex", RT_Diffuse);
  // Held weakly: binding does not keep the material alive, and IsEditing and ReleaseCar can still
  // tell which one is being edited.
  editing_ = mat;
  if (Camera* cam = camDiffuse) cam->SetEnabled(true);
  const bool exists = SaveExists(DesignFileName(i));
  // The screen lets go of its buttons first, since it finds them by layer pointer and both
  // branches below drop the old layers.
  if (DecalSystemUI* ui = decalSystemUI) ui->ResetLayerButton();
  if (exists)
    LoadConfiguration(i);
  else
    Reset();
}

// Empties the areas but keeps the current area and category, so a new layer can be added straight
// away. The quads are removed through their layers before the list lets go of them, and the two
// references to a selected layer are cleared so that none outlasts it.
void DecalsController::Reset() {
  for (UVArea& area : uvAreas) {
    for (auto& layer : area.layers) layer->RemoveRelatedObjects();
    area.layers.clear();
  }
  currentLayer = nullptr;
  if (DecalTouch* touch = decalTouch) touch->decal = nullptr;
}

void DecalsController::StopFingerInput() {
  if (DecalTouch* touch = decalTouch) touch->canGetInput = false;
}

// ---- layers ------------------------------------------------------------------------------------

DecalLayer* DecalsController::AddLayer(int texIndex) {
  Init();
  // An area and a category must both have been chosen; otherwise nothing is added and the caller
  // gets null.
  if (!currentUVArea || !currentCategory) return nullptr;
  GameObject* container = layersContainers[currentUVArea];
  if (!container) return nullptr;
  auto layer = std::make_shared<DecalLayer>(*currentUVArea, *currentCategory, layerPrefab, container->transform(),
                                            defaultDecalColor, texIndex);
  currentUVArea->layers.push_back(layer);
  SetCurrentLayer(layer->GetIndex());
  // The list has changed, so each layer of the area works out its depth again, not just the new
  // one.
  for (auto& l : currentUVArea->layers) l->UpdateZ();
  return layer.get();
}

// Unlike AddLayer, takes the area and category as arguments and checks both ranges; a bad index
// gives null and changes nothing. The selection below looks the layer up in the current area, so
// call SetCurrentArea with the same index first, as ApplyDesign does.
DecalLayer* DecalsController::AddLayerNew(int areaIndex, int texIndex, int cat) {
  Init();
  if (areaIndex < 0 || areaIndex >= static_cast<int>(uvAreas.size()) || cat < 0 ||
      cat >= static_cast<int>(categoryData.categories.size()))
    return nullptr;
  UVArea& area = uvAreas[areaIndex];
  GameObject* container = layersContainers[&area];
  if (!container) return nullptr;
  auto layer = std::make_shared<DecalLayer>(area, categoryData.categories[cat], layerPrefab, container->transform(),
                                            defaultDecalColor, texIndex);
  area.layers.push_back(layer);
  SetCurrentLayer(layer->GetIndex());
  for (auto& l : area.layers) l->UpdateZ();
  return layer.get();
}

void DecalsController::RemoveCurrentLayer() {
  if (!currentLayer || !currentUVArea) return;
  currentLayer->RemoveRelatedObjects();
  auto& layers = currentUVArea->layers;
  // Kept for the comparison in the erase below, because currentLayer is cleared before the list
  // drops the layer.
  const DecalLayer* gone = currentLayer;
  currentLayer = nullptr;
  if (DecalTouch* touch = decalTouch) touch->decal = nullptr;
  layers.erase(std::remove_if(layers.begin(), layers.end(), [gone](const auto& l) { return l.get() == gone; }),
               layers.end());
  for (auto& l : layers) l->UpdateZ();
}

void DecalsController::FlipCurrentLayerHorizontally(bool flipped) {
  if (currentLayer) currentLayer->FlipHorizontally(flipped);
}

void DecalsController::SetCurrentLayerPositionByCoordinate(Vector2 coord) {
  if (currentLayer) currentLayer->SetPositionByCoordinate(coord);
}

void DecalsController::SetCurrentLayerImage(const DecalCategory& category, int index) {
  if (currentLayer) currentLayer->AssignTexture(category, index, false);
}

// ---- selection ---------------------------------------------------------------------------------

void DecalsController::SetCurrentArea(int index) {
  // An index out of range is ignored and the old area stays current. ApplyDesign relies on this
  // when there are no areas and its fallback is -1.
  if (index < 0 || index >= static_cast<int>(uvAreas.size())) return;
  currentUVArea = &uvAreas[index];
  currentLayer = nullptr;
}

// A negative index clears the selection, and so does an index that no layer of the current area
// has, since the lookup then gives null.
void DecalsController::SetCurrentLayer(int index) {
  if (index < 0) {
    currentLayer = nullptr;
    return;
  }
  SetCurrentLayer(GetLayerByIndex(index));
}

void DecalsController::SetCurrentLayer(DecalLayer* layer) {
  currentLayer = layer;
  if (!layer) return;
  const int k = layer->category.index;
  // The category follows the selected layer, so the next AddLayer uses the category of the decal
  // last selected unless another is chosen in between.
  if (k >= 0 && k < static_cast<int>(categoryData.categories.size())) currentCategory = &categoryData.categories[k];
  if (DecalTouch* touch = decalTouch) {
    // Selecting a layer is also what hands its quad to the fingers and switches input on. Code
    // that selects layers without wanting gestures has to call StopFingerInput afterwards.
    touch->decal = layer->obj1_Diffuse.get();
    touch->canGetInput = true;
  }
}

DecalLayer* DecalsController::GetLayerByIndex(int i) const {
  if (!currentUVArea) return nullptr;
  for (const auto& l : currentUVArea->layers)
    if (l->GetIndex() == i) return l.get();
  return nullptr;
}

void DecalsController::SetCurrentCategory(int index) {
  if (index >= 0 && index < static_cast<int>(categoryData.categories.size()))
    currentCategory = &categoryData.categories[index];
}

int DecalsController::GetCurrentAreaLayerCount() const {
  return currentUVArea ? static_cast<int>(currentUVArea->layers.size()) : 0;
}

int DecalsController::GetAreaIndex(const UVArea* area) const {
  for (std::size_t k = 0; k < uvAreas.size(); ++k)
    if (&uvAreas[k] == area) return static_cast<int>(k);
  return -1;
}

// Also true for a car without layers, as there is nothing to wait for.
bool DecalsController::ImagesLoaded() const {
  for (const UVArea& area : uvAreas)
    for (const auto& l : area.layers)
      if (!l->texture) return false;
  return true;
}

// ---- textures ----------------------------------------------------------------------------------

std::vector<std::pair<int, int>> DecalsController::LayerRows() const {
  // Collects the rows of the target that layers can have touched, as ranges whose end is not
  // included, sorted and without overlaps. ReadBack copies these alone, which spares it the empty
  // part of the texture.
  std::vector<std::pair<int, int>> rows;
  Camera* cam = camDiffuse;
  if (!cam || !RT_Diffuse) return rows;
  const float side = static_cast<float>(RT_Diffuse->height());
  for (const UVArea& area : uvAreas) {
    // The area clips its layers: rows of the target, which count from the bottom.
    const float areaLow = (1 - area.rect.y - area.rect.height) * side, areaHigh = (1 - area.rect.y) * side;
    // For a side of 1024 and an area with y 0.25 and height 0.5, the limits are 256 and 768.
    for (const auto& l : area.layers) {
      GameObject* quad = l->obj1_Diffuse;
      if (!quad) continue;
      // The limits start reversed, so the first corner inside the picture replaces both.
      float low = side, high = 0;
      // All four corners are projected because a turned quad can have its lowest or highest point
      // at any of them.
      for (Vector3 corner : {Vector3{-0.5f, -0.5f, 0}, Vector3{0.5f, -0.5f, 0}, Vector3{-0.5f, 0.5f, 0}, Vector3{0.5f, 0.5f, 0}}) {
        const float y = cam->WorldToScreenPoint(quad->transform()->TransformPoint(corner)).y;
        low = std::min(low, y);
        high = std::max(high, y);
      }
      // A pixel's worth either side for the rasteriser's rounding.
      const int from = std::max(0, static_cast<int>(std::floor(std::max(low, areaLow))) - 1);
      // A quad from 300.4 to 500.2 in the area above gives from 299 and to 502: rounded outwards,
      // then one row more on either side.
      const int to = std::min(static_cast<int>(side), static_cast<int>(std::ceil(std::min(high, areaHigh))) + 1);
      // A layer dragged out of its area drops out here: from 800 to 900 against an upper limit of
      // 768 gives from 799 and to 769.
      if (from < to) rows.emplace_back(from, to);
    }
  }
  std::sort(rows.begin(), rows.end());
  std::vector<std::pair<int, int>> merged;
  for (const auto& r : rows) {
    // Sorting by first row means a range can only join the last one kept. Ranges that merely touch
    // are joined too: 299 to 502 and 502 to 600 become 299 to 600, so no row is read twice.
    if (!merged.empty() && r.first <= merged.back().second)
      merged.back().second = std::max(merged.back().second, r.second);
    else
      merged.push_back(r);
  }
  return merged;
}

std::shared_ptr<Texture2D> DecalsController::RenderTexture2Texture2D(RenderTexture& rt) const {
  auto tex = ReadBack(rt);
  // ReadBack leaves the pixels on the CPU side; a caller that wants to draw with the texture needs
  // this upload.
  tex->Apply();
  return tex;
}

// Copies a target's pixels into a new texture without uploading them, so that StageTexture can
// start packing before the upload. The active target is global state: ReadPixels reads from it,
// and the previous one is put back for whoever was using it.
std::shared_ptr<Texture2D> DecalsController::ReadBack(RenderTexture& rt) const {
  RenderTexture* previous = RenderTexture::active;
  RenderTexture::active = &rt;
  // Eight bits per channel, as the target holds them: a float copy would only cost time.
  auto tex = std::make_shared<Texture2D>(rt.width(), rt.height(), TextureFormat::RGBA32, false);
  // The camera clears to transparent black and draws only the layer quads, each clipped to its
  // area: rows that no layer reaches are transparent black already, as the new texture is.
  const float w = static_cast<float>(rt.width());
  // LayerRows describes the controller's own target alone; any other is read whole. The target
  // must have been drawn with the present layers, or rows they have since left would be missed.
  if (&rt == RT_Diffuse.get())
    for (const auto& [from, to] : LayerRows())
      tex->ReadPixels({0, static_cast<float>(from), w, static_cast<float>(to - from)}, 0, from);
  else
    tex->ReadPixels({0, 0, w, static_cast<float>(rt.height())}, 0, 0);
  RenderTexture::active = previous;
  return tex;
}

std::shared_ptr<Texture2D> DecalsController::LoadImage(const std::string& filePath) {
  auto bytes = Files::ReadAll(filePath);
  if (!bytes) return nullptr;
  auto tex = std::make_shared<Texture2D>(2, 2);
  if (!tex->LoadImage(*bytes)) return nullptr;
  tex->wrapMode = TextureWrapMode::Clamp;
  return tex;
}

// Gives null when the design or picture is absent, when the design has four lines or fewer (the
// test HasDecalData uses too), when the stamp names another design, or when the picture cannot be
// decoded. The design is checked first, so a leftover picture of an emptied design is not shown.
std::shared_ptr<Texture2D> LoadSavedDecalTexture(int car) {
  auto text = Files::ReadAll(DesignFilePath(car));
  if (!text || CountLines(*text) <= 4) return nullptr;
  auto bytes = Files::ReadAll(TexturePath(car));
  if (!bytes) return nullptr;
  // A save cut short between its two files leaves a picture of another design: the car wears
  // none until the editor saves this one again. Pictures from before the note are taken as they are.
  if (auto stamp = Texture2D::PngText(*bytes, kDesignNote); stamp && *stamp != DesignStamp(*text)) {
    Log::Info("The decal picture of car " + std::to_string(car) + " is not of its design; it is left off");
    return nullptr;
  }
  auto tex = std::make_shared<Texture2D>(2, 2);
  if (!tex->LoadImage(*bytes)) return nullptr;
  tex->wrapMode = TextureWrapMode::Clamp;
  tex->name = "Decal" + std::to_string(car);
  return tex;
}

// ---- design files ------------------------------------------------------------------------------

std::string DecalsController::GetSavePath() const {
  return Paths::PersistentDataPath() + "/" + savePathData + "/" + saveName;
}

std::string DecalsController::GetSavePathTexture() const { return Paths::PersistentDataPath() + "/" + savePathTexture; }

bool DecalsController::SaveExists(const std::string& name) const { return Files::Exists(GetSavePath() + "/" + name); }

bool DecalsController::SaveExistsTexture(const std::string& name) const {
  return Files::Exists(GetSavePathTexture() + "/" + name);
}

bool DecalsController::HasDecalData(int car) const {
  auto text = Files::ReadAll(GetSavePath() + "/" + DesignFileName(car));
  return text && CountLines(*text) > 4;
}

std::string DecalsController::GetDecalForMultiplayer(int i) const {
  if (!SaveExists(DesignFileName(i))) return "";
  return Files::ReadAll(GetSavePath() + "/" + DesignFileName(i)).value_or("");
}

std::vector<std::string> DecalsController::GetSavePaths() const { return Files::ListDirs(GetSavePath()); }

std::vector<std::string> DecalsController::GetSaveNames() const {
  std::vector<std::string> names;
  // Keeps the last part of the path. Without a slash, rfind gives npos, and adding 1 wraps to 0,
  // so the whole string is kept.
  for (const std::string& p : GetSavePaths()) names.push_back(p.substr(p.rfind('/') + 1));
  return names;
}

// An area without layers still gets its empty entry, because ApplyDesign matches saved areas to
// uvAreas by position.
Design DecalsController::CurrentDesign() const {
  Design d;
  for (const UVArea& area : uvAreas) {
    auto& out = d.areas.emplace_back();
    for (const auto& l : area.layers) {
      LayerRecord r;
      r.category = l->category.index;
      r.position = l->GetPosition();
      r.rotation = l->GetRotation();
      r.width = l->GetWidth();
      r.height = l->GetHeight();
      r.color = l->color;
      r.flipped = l->flippedH;
      r.image = l->textureIndex;
      out.push_back(r);
    }
  }
  return d;
}

DesignLimits DecalsController::Limits() const {
  DesignLimits limits;
  limits.areas = static_cast<int>(uvAreas.size());
  // The counts stand in category order, so entry k is the number of images that category k offers.
  for (const DecalCategory& c : categoryData.categories) limits.images.push_back(static_cast<int>(c.thumbnails.size()));
  return limits;
}

void DecalsController::SaveConfiguration(int i, std::shared_ptr<Material> carMat) {
  const std::string folder = GetSavePath();
  if (!Files::MakeDirs(folder)) Log::Error("The design folder " + folder + " cannot be made");
  const std::string design = WriteDesign(CurrentDesign());
  const std::string path = folder + "/" + DesignFileName(i);
  // The design file is written and synced while the picture is drawn and packed.
  auto staging = std::async(std::launch::async | std::launch::deferred, [&] { return Files::Stage(path, design); });
  // The same design text goes to both files, which is what makes the picture's stamp match. The
  // task above borrows path and design by reference, so neither may change before staging.get()
  // returns.
  Files::Staged picture = StageTexture(GetSavePathTexture() + "/" + std::to_string(i) + ".png", design, std::move(carMat));
  Files::Staged text = staging.get();
  if (!text.ok()) Log::Error("The decal design of car " + std::to_string(i) + " was not saved");
  // The picture goes in place first, then the design file, whose rename is the save itself: cut
  // short between the two, the old design is left with a picture that names another design, and
  // LoadSavedDecalTexture keeps that off the car. Both are durable when this returns.
  Files::Commit({&picture, &text});
  // Comes after the commit, so that a component that loads again finds the new files.
  DecalDesignOnCar::Forget(i);
}

// Writes the picture without the design file but stamps it with the present layers. For a car's
// own picture, LoadSavedDecalTexture accepts it only if the design on disk has that same text.
void DecalsController::SaveTexture(const std::string& path, std::shared_ptr<Material> mat) {
  Files::Staged picture = StageTexture(path, WriteDesign(CurrentDesign()), std::move(mat));
  Files::Commit({&picture});
}

// Draws the layers, reads them back and writes a stamped PNG that is staged but not yet in place;
// the caller has to pass the result to Files::Commit. An early exit returns an empty Staged and
// leaves the camera and the car's material as they were.
Files::Staged DecalsController::StageTexture(const std::string& path, std::string_view design,
                                             std::shared_ptr<Material> mat) {
  if (path.empty()) {
    Log::Error("Empty path. Texture won't be saved.");
    return {};
  }
  Init();
  if (Display::DrawsNothing()) {
    // Without a GPU the picture would be blank: keep the one on disk rather than lose it.
    Log::Error("The decal texture " + path + " cannot be drawn in a run that draws nothing; it is not saved");
    return {};
  }
  Files::MakeDirs(FolderOf(path));
  // Drawn on demand, since the camera may be resting after an earlier save and the last frame may
  // not show the latest change.
  if (Camera* cam = camDiffuse) cam->Render();
  auto tex = ReadBack(*RT_Diffuse);
  tex->wrapMode = TextureWrapMode::Clamp;
  // Packed and staged on another thread while the picture goes up to the GPU here; both only
  // read its pixels.
  const std::string stamp = DesignStamp(design);
  auto staging = std::async(std::launch::async | std::launch::deferred, [&] {
    const auto png = tex->EncodeToSparsePNG(kDesignNote, stamp);
    return Files::Stage(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  });
  // The task borrows tex, stamp and path, so staging.get() below has to come before any of them
  // goes out of scope. If no thread was started, the packing runs inside that call instead.
  tex->Apply();
  if (mat) mat->SetTexture("_DecalTex", tex);
  Files::Staged picture = staging.get();
  if (!picture.ok()) Log::Error("The decal texture " + path + " was not saved");
  // The car shows the fixed picture now; the camera rests until a car is bound again.
  if (mat) editing_.reset();
  if (Camera* cam = camDiffuse) cam->SetEnabled(false);
  return picture;
}

// Ends editing without saving: the material gets the texture given here in place of the live
// target. After a save that was given the material, editing_ is already empty, so keep is ignored
// and the saved picture stays on the car.
void DecalsController::ReleaseCar(std::shared_ptr<Texture> keep) {
  if (auto mat = editing_.lock()) mat->SetTexture("_DecalTex", std::move(keep));
  editing_.reset();
  StopFingerInput();
  if (Camera* cam = camDiffuse) cam->SetEnabled(false);
}

// Clears the present design before reading, so a missing file gives false and an undecorated car.
// When reading stops early, the layers read up to that point stay on the car, although the result
// is false.
bool DecalsController::LoadConfiguration(int i) {
  Reset();
  const std::string path = GetSavePath() + "/" + DesignFileName(i);
  auto text = Files::ReadAll(path);
  if (!text) return false;
  // Culture-independent: a design saved under a decimal comma reads the same after a language change.
  const DesignRead read = ReadDesign(*text, Limits(), true);
  const bool complete = ApplyDesign(read);
  if (!complete) {
    Log::Error("The decal design of car " + std::to_string(i) + " stopped loading at " + read.error);
    // Kept aside, so that no later save can lose what the player made.
    if (!Files::WriteAtomic(path + ".broken", *text)) Log::Error("The broken design could not be kept aside");
  }
  return complete;
}

// Adds to whatever layers exist, so callers run Reset first. Each layer is created, then given its
// saved placement, colour and flip, and then reported to the screen if there is one.
bool DecalsController::ApplyDesign(const DesignRead& read) {
  Init();
  DecalSystemUI* ui = decalSystemUI;
  int lastWithLayers = -1;
  for (std::size_t k = 0; k < read.design.areas.size(); ++k) {
    // Has to come before AddLayerNew, which selects the new layer by looking in the current area.
    SetCurrentArea(static_cast<int>(k));
    for (const LayerRecord& r : read.design.areas[k]) {
      DecalLayer* layer = AddLayerNew(static_cast<int>(k), r.image, r.category);
      if (!layer) return false;
      layer->SetPosition(r.position);
      layer->SetRotation(r.rotation);
      layer->SetWidth(r.width);
      layer->SetHeight(r.height);
      layer->SetColor(r.color);
      layer->FlipHorizontally(r.flipped);
      lastWithLayers = static_cast<int>(k);
      // Without a screen nobody is placing decals, yet AddLayerNew has just switched finger input
      // on by selecting the layer; it is switched off again.
      if (ui)
        ui->OnControllerLoadedLayer(layer, r.image);
      else
        StopFingerInput();
    }
  }
  // Tested after the loop, so the usable layers of a broken design are placed before the failure
  // is reported.
  if (!read.complete) return false;
  SetCurrentCategory(0);
  // Used when the design has no layers: four areas give index 2, one area gives 0, and none gives
  // -1, which SetCurrentArea ignores.
  const int fallback = std::min(2, static_cast<int>(uvAreas.size()) - 1);
  SetCurrentArea(lastWithLayers >= 0 ? lastWithLayers : fallback);
  if (ui) ui->SetLayerCountText();
  return true;
}

std::string DecalsController::GetShareCode(int i) const {
  const std::string text = GetDecalForMultiplayer(i);
  return text.empty() ? std::string() : ShareCode::Encode(text);
}

// Decodes and reads the whole code before touching the car, so a bad code leaves the present
// design in place. The error and key pointers may be null. The imported design is only applied
// here; it reaches the disk with the next SaveConfiguration.
bool DecalsController::ImportShareCode(const std::string& code, std::string* error, std::string* key) {
  const ShareCode::Decoded decoded = ShareCode::Decode(code);
  if (!decoded.ok) {
    if (error) *error = decoded.error;
    if (key) *key = decoded.key;
    return false;
  }
  const DesignRead read = ReadDesign(decoded.text, Limits(), true);
  if (!read.complete) {
    if (error) *error = "The design code holds a design this game cannot use (" + read.error + ").";
    if (key) *key = "codeunusable";
    return false;
  }
  if (DecalSystemUI* ui = decalSystemUI) ui->ResetLayerButton();
  Reset();
  return ApplyDesign(read);
}

// ---- the design on the cars ----------------------------------------------------------------------

namespace {
// One count per car, shared by all components in the process; a car not asked for before starts at
// 0.
std::map<int, int>& Versions() {
  static std::map<int, int> versions;
  return versions;
}
}  // namespace

// Loads nothing itself: each component of this car notices the new count in its next LateUpdate.
void DecalDesignOnCar::Forget(int car) { ++Versions()[car]; }

void DecalDesignOnCar::LateUpdate() {
  if (!paint) return;
  // While this paint is being edited it wears the live target, which must not be replaced by a
  // saved picture.
  if (DecalsController* c = DecalsController::instance; c && c->IsEditing(paint.get())) return;
  const int version = Versions()[car];
  if (version != version_) {
    version_ = version;
    auto previous = shown_;
    shown_ = LoadSavedDecalTexture(car);
    // Swaps the texture only if the paint still wears the one this component loaded, so a texture
    // set by other code survives. If the new design has no picture, shown_ is null and the old one
    // comes off.
    if (previous && paint->GetTexture("_DecalTex") == previous) paint->SetTexture("_DecalTex", shown_);
  }
  // Covers a paint that wears no decal texture yet, or has lost it, even when the version has not
  // changed.
  if (shown_ && !paint->GetTexture("_DecalTex")) paint->SetTexture("_DecalTex", shown_);
}

}  // namespace DecalSystem
