/*
 * Reads the generated car records, builds meshes from them and puts them on vehicles. Body and
 * Rims read their files on first use and keep the records in statics, so the addresses used as
 * keys by MeshOf and captured by the rim templates stay valid. Dress takes a body record, hangs
 * its meshes under the car and fits the tyres from the rim set; RegisterRimTemplates offers the
 * rims for later instantiation. Meshes and the plain materials are shared between cars, while
 * paint, glass and lamps are made anew for each dressed car.
 */
#include "garage/car_model.h"

#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include "platform/core/paths.h"
#include "platform/storage/storage.h"
#include "platform/vehicle/vehicle.h"

namespace CarModels {
namespace {

// `tried` is set before reading, so a missing or broken file is logged once and gives nullptr from
// then on without another read. The slot is filled only after a successful read, so a half-read
// record is never handed out. Body and Rims call this with their lock held.
template <class T>
const T* ReadOnce(std::unique_ptr<T>& slot, bool& tried, const std::string& relative) {
  if (!tried) {
    tried = true;
    auto record = std::make_unique<T>();
    std::string error;
    if (Json::ReadFile(Paths::ContentPath(relative), *record, &error)) slot = std::move(record);
    else Log::Error("Car content: " + error);
  }
  return slot.get();
}

// Makes a new material on each call; sharing is left to the caller, which lets Dress give each car
// a paint that can be recoloured alone.
std::shared_ptr<Material> NewMaterial(const Color& c, float metallic, float gloss) {
  auto m = std::make_shared<Material>(Shader::Find("Standard"));
  m->SetColor(c);
  m->SetFloat("_Metallic", metallic);
  m->SetFloat("_Glossiness", gloss);
  return m;
}

// Materials that no dressing changes, shared by every car.
std::shared_ptr<Material> Shared(const std::string& kind) {
  static std::map<std::string, std::shared_ptr<Material>> cache;
  // Indexing inserts an empty entry for a new kind, which the test below takes as the sign to make
  // it.
  auto& m = cache[kind];
  if (!m) {
    if (kind == "rim") m = NewMaterial(Color::white, 0.8f, 0.75f);
    else if (kind == "tyre") m = NewMaterial(Color::white, 0.f, 0.2f);
    else m = NewMaterial(Color::white, 0.1f, 0.4f);  // trim: its vertices carry the colours
    m->name = kind;
  }
  return m;
}

// A record without vertices becomes a bare transform that other objects can hang from, such as a
// hinge. A position that is not exactly three numbers is ignored.
GameObject* MeshObject(const MeshData& data, Transform* parent, std::shared_ptr<Material> material) {
  GameObject* go = GameObject::Create(data.name, parent);
  if (data.position.size() == 3) go->transform()->SetLocalPosition({data.position[0], data.position[1], data.position[2]});
  if (!data.vertices.empty()) {
    go->AddComponent<MeshFilter>()->mesh = MeshOf(data);
    go->AddComponent<MeshRenderer>()->SetSharedMaterial(std::move(material));
  }
  return go;
}

// The whole wheel's shadow: a closed twelve-sided drum round the tyre (its axis along x), drawn
// into the shadow maps instead of the tyre's 280 triangles; the rim inside it casts none. A
// shadow texel is 6 cm or more, far coarser than the tread or the spokes.
std::shared_ptr<Mesh> WheelShadow(float radius, float width) {
  static std::map<std::pair<float, float>, std::shared_ptr<Mesh>> made;
  auto& mesh = made[{radius, width}];
  if (mesh) return mesh;
  constexpr int kSides = 12;
  const auto cylinder = Mesh::Primitive(PrimitiveType::Cylinder, kSides);  // radius 0.5, y -1..1
  // A copy, so that reshaping it leaves the primitive alone.
  mesh = std::make_shared<Mesh>(*cylinder);
  mesh->name = "Wheel shadow";
  // Turned from y onto x (a rotation, so the faces keep their winding), round the tyre's circle.
  const float r = 2.f * radius / std::cos(3.14159265f / kSides), h = 0.5f * width;
  std::vector<Vector3> vertices = cylinder->vertices(), normals = cylinder->normals();
  for (Vector3& v : vertices) v = {v.y * h, -v.x * r, v.z * r};
  // Both radial axes are scaled alike, so the normals need the turn but no correction for the
  // scale.
  for (Vector3& n : normals) n = {n.y, -n.x, n.z};
  mesh->SetVertices(std::move(vertices));
  mesh->SetNormals(std::move(normals));
  return mesh;
}

}  // namespace

// An index outside the range gives nullptr without a log entry and is rejected before it can touch
// the arrays. The pointer stays valid because a record is never replaced once read.
const CarModelData* Body(int index) {
  static std::array<std::unique_ptr<CarModelData>, kCars> bodies;
  static std::array<bool, kCars> tried{};
  static std::mutex lock;  // the asset loader's worker may build a model too
  if (index < 0 || index >= kCars) return nullptr;
  std::lock_guard<std::mutex> guard(lock);
  return ReadOnce(bodies[index], tried[index], "cars/car" + std::to_string(index) + ".json");
}

const RimSetData* Rims() {
  static std::unique_ptr<RimSetData> rims;
  static bool tried = false;
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  return ReadOnce(rims, tried, "cars/rims.json");
}

// The cache key is the record's address, so a record passed here must neither move nor be freed,
// and changes to it after the first call do not show. Every caller gets the same mesh, so altering
// it alters each model that wears it.
std::shared_ptr<Mesh> MeshOf(const MeshData& data) {
  static std::map<const MeshData*, std::shared_ptr<Mesh>> cache;
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  auto& mesh = cache[&data];
  if (mesh) return mesh;
  mesh = std::make_shared<Mesh>();
  mesh->name = data.name;
  std::vector<Vector3> v, n;
  std::vector<Vector2> uv;
  std::vector<Color32> colors;
  // The bounds leave out an incomplete last group: 7 numbers give 2 vertices.
  for (std::size_t i = 0; i + 2 < data.vertices.size(); i += 3) v.push_back({data.vertices[i], data.vertices[i + 1], data.vertices[i + 2]});
  for (std::size_t i = 0; i + 2 < data.normals.size(); i += 3) n.push_back({data.normals[i], data.normals[i + 1], data.normals[i + 2]});
  for (std::size_t i = 0; i + 1 < data.uv.size(); i += 2) uv.push_back({data.uv[i], data.uv[i + 1]});
  for (std::size_t i = 0; i + 3 < data.colors.size(); i += 4)
    colors.push_back(Color{data.colors[i], data.colors[i + 1], data.colors[i + 2], data.colors[i + 3]});
  const std::size_t count = v.size();
  mesh->SetVertices(std::move(v));
  // Each attribute is taken only if it has one entry per vertex; a shorter or longer array is left
  // out as a whole.
  if (n.size() == count) mesh->SetNormals(std::move(n));
  if (uv.size() == count) mesh->SetUVs(std::move(uv));
  if (colors.size() == count) mesh->SetColors(std::move(colors));
  std::vector<int> triangles;
  for (int t : data.triangles)
    if (t >= 0 && static_cast<std::size_t>(t) < count) triangles.push_back(t);
  // Cuts the list to whole triangles: 8 indices become 6.
  triangles.resize(triangles.size() / 3 * 3);
  mesh->SetTriangles(std::move(triangles));
  // Runs after SetTriangles because normals are computed from the faces.
  if (mesh->normals().size() != count) mesh->RecalculateNormals();
  return mesh;
}

CarSetup SetupFor(const CarModelData& body, int index) {
  CarSetup s;
  s.name = std::to_string(index);
  s.bodySize = {body.width, body.height - body.sill, body.length};
  s.bodyClearance = body.sill;
  s.cabinHeight = 0;
  s.wheelRadius = body.wheelRadius;
  s.wheelWidth = body.wheelWidth;
  s.wheelbase = body.wheelbase;
  s.track = body.track;
  s.mass = body.mass;
  return s;
}

// Clears the old boxes, makes this car's materials, hangs the meshes and then refits the wheels. A
// null car gives an empty Look. Each call adds another "Model", so a car is to be dressed once.
Look Dress(GameObject* car, const CarModelData& body, const Color& paint, const Color& glass) {
  Look look;
  if (!car) return look;
  Transform* root = car->transform();
  // The collider box stays; the boxes it was drawn with go.
  if (Transform* box = root->Find("Body")) {
    for (const char* shape : {"Shell", "Cabin"})
      if (Transform* t = box->Find(shape)) Object::DestroyImmediate(t->gameObject());
    // Moves the box along z only, to the middle of the body, since the origin lies between the
    // wheels and need not be the body's centre.
    Vector3 p = box->localPosition();
    p.z = body.centerZ;
    box->SetLocalPosition(p);
  }
  look.paint = NewMaterial(paint, 0.6f, 0.8f);
  look.paint->name = "paint";
  look.glass = NewMaterial(glass, 0.8f, 0.9f);
  look.glass->name = "glass";
  // Puts the glass after the opaque surfaces, so that what lies behind it is already drawn.
  look.glass->renderQueue = RenderQueue::Transparent;
  // Made per call, so a change to one car's lamps does not reach another car's.
  std::map<std::string, std::shared_ptr<Material>> lamps = {
      {"headlight", NewMaterial(Color{1.f, 0.97f, 0.86f, 1}, 0.2f, 0.9f)},
      {"brakelight", NewMaterial(Color{0.62f, 0.04f, 0.03f, 1}, 0.2f, 0.9f)},
      {"reverselight", NewMaterial(Color{0.92f, 0.92f, 0.92f, 1}, 0.2f, 0.9f)}};

  GameObject* model = GameObject::Create("Model", root);
  std::map<std::string, Transform*> made;
  for (const MeshData& data : body.meshes) {
    std::shared_ptr<Material> material;
    // Every paint mesh gets the same material object, so recolouring look.paint later changes the
    // whole body at once.
    if (data.material == "paint") material = look.paint;
    else if (data.material == "glass") material = look.glass;
    else if (lamps.count(data.material)) material = lamps[data.material];
    else if (!data.material.empty()) material = Shared(data.material);
    // Only objects made earlier in this loop can be found, so a parent must stand before its
    // children in the record. An empty or unknown parent puts the object directly under "Model".
    auto parent = made.find(data.parent);
    Transform* under = parent != made.end() ? parent->second : model->transform();
    GameObject* go = MeshObject(data, under, material);
    made[data.name] = go->transform();
  }
  if (auto it = made.find("PassengerDoorHinge"); it != made.end()) look.doorHinge = it->second;

  // Wheels: the generated tyre, the whole wheel scaled to this car's radius (rims scale with it).
  if (const RimSetData* rims = Rims(); rims && rims->tyreRadius > 0)
    if (auto* controller = car->GetComponent<CarController>())
      for (CarWheel& w : controller->wheels) {
        if (!w.visual) continue;
        if (Transform* old = w.visual->Find("Tyre")) Object::DestroyImmediate(old->gameObject());
        GameObject* tyre = MeshObject(rims->tyre, w.visual, Shared("tyre"));
        // The renderer is missing when the tyre record has no vertices, hence the test.
        if (auto* r = tyre->GetComponent<MeshRenderer>(); r && rims->tyreWidth > 0)
          r->shadowMesh = WheelShadow(rims->tyreRadius, rims->tyreWidth);
        // A tyre of radius 0.5 on a car with wheel radius 0.35 is scaled by 0.7, its width
        // included. The check for a positive tyreRadius above keeps this from dividing by zero.
        w.visual->SetLocalScale(Vector3::one * (body.wheelRadius / rims->tyreRadius));
      }

  return look;
}

// Without a readable rim set nothing is registered. The templates capture pointers into the set,
// which stays loaded and unchanged, and each instantiation makes a new object around the shared
// mesh and material.
void RegisterRimTemplates() {
  const RimSetData* rims = Rims();
  if (!rims) return;
  for (std::size_t i = 0; i < rims->rims.size(); ++i) {
    const MeshData* data = &rims->rims[i];
    Engine::Current().RegisterTemplate("Rim" + std::to_string(i), [data] {
      GameObject* go = GameObject::Create(data->name);
      go->AddComponent<MeshFilter>()->mesh = MeshOf(*data);
      auto* r = go->AddComponent<MeshRenderer>();
      r->SetSharedMaterial(Shared("rim"));
      r->castShadows = false;  // inside the tyre, whose stand-in casts the wheel's shadow
      return go;
    });
  }
}

}  // namespace CarModels
