// Renders the shipped city with its traffic offscreen, for looking at it:
//   city-snapshot OUTPUT_DIR [SECONDS]
// writes junction.png (from above a junction), street.png (from a car's height down a street) and
// aerial.png (over the city), chase.png (behind a traffic car) and cars.png (the car shapes),
// after SECONDS of traffic (default 20), and prints the frame time of the street view.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "city/city.h"
#include "platform/render/render.h"

namespace {

struct View {
  const char* file;
  Vector3 position, target;
  float fov;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: city-snapshot OUTPUT_DIR [SECONDS]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const float seconds = argc > 2 ? static_cast<float>(std::atof(argv[2])) : 20.f;
  Engine engine;
  if (!Display::Open(1280, 720, true)) return 1;
  City::Register();
  GameObject* root = Instantiate("City");
  const City* city = root->GetComponent<City>();
  if (!city) return 1;
  const CityData& data = city->data();
  RenderSettings::fog = true;
  RenderSettings::fogDensity = 0.0012f;

  auto* traffic = GameObject::Create("Traffic")->AddComponent<TrafficSystem>();
  traffic->carCount = 40;
  traffic->SetGraph(city->lanes());

  auto* camera = GameObject::Create("Main Camera")->AddComponent<Camera>();
  camera->gameObject()->tag = "MainCamera";
  camera->farClipPlane = 1200.f;
  camera->nearClipPlane = 0.3f;
  // Rendered frames of the chase view's street while the traffic runs; the last 300 are timed
  // (llvmpipe compiles shaders during the first ones).
  camera->transform()->SetPosition({data.roadsX[3] + data.laneWidth * 0.5f, 3.f, data.roadsZ[3] + 20.f});
  camera->transform()->LookAt({data.roadsX[3], 1.f, data.roadsZ[3] + 40.f});
  const int frames = std::max(static_cast<int>(seconds * 60.f), 400);
  engine.StepFrames(frames - 300);
  const auto start = std::chrono::steady_clock::now();
  engine.StepFrames(300);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / 300.0;
  std::printf("street frame: %.2f ms (%.0f fps), %d draw calls\n", ms, 1000.0 / ms, Graphics::drawCalls());

  // One car of each shape standing in a row, for cars.png.
  const CityStop& stop = data.stops[100];
  Vector3 row{stop.x, 0.f, stop.z};
  const Vector3 along = Quaternion::Euler(0.f, stop.yaw, 0.f) * Vector3::forward;
  for (int shape = 0; shape < Traffic::kVariants; ++shape) {
    TrafficCar* parked = traffic->SpawnCar(stop.edge, stop.s + 7.f * shape, shape + Traffic::kVariants * (3 + shape));
    if (parked) parked->SetEnabled(false);
  }
  row += along * 7.f;
  const Vector3 side{along.z, 0.f, -along.x};  // towards the kerb

  // A junction near the middle, the street running north from it, and the view from behind a
  // traffic car.
  const float jx = data.roadsX[3], jz = data.roadsZ[3];
  const float half = data.laneWidth * 0.5f;
  const Transform* car = traffic->cars().empty() ? camera->transform() : traffic->cars().front()->transform();
  const Vector3 behind = car->position() - car->forward() * 7.f + Vector3{0, 2.6f, 0};
  const View views[] = {
      {"junction.png", {jx - 14.f, 26.f, jz - 16.f}, {jx + 2.f, 0.f, jz + 2.f}, 60.f},
      {"street.png", {jx + half, 1.4f, jz + 12.f}, {jx + half, 1.6f, jz + 60.f}, 60.f},
      {"chase.png", behind, car->position() + car->forward() * 6.f + Vector3{0, 1.f, 0}, 60.f},
      {"cars.png", row + side * 9.f + Vector3{0, 1.6f, 0} - along * 3.f, row + Vector3{0, 0.7f, 0}, 55.f},
      {"aerial.png", {data.minX - 40.f, 160.f, data.minZ - 40.f}, {jx, 0.f, jz}, 50.f},
  };
  for (const View& v : views) {
    camera->fieldOfView = v.fov;
    camera->transform()->SetPosition(v.position);
    camera->transform()->LookAt(v.target);
    for (int i = 0; i < 3; ++i) engine.Step(1.f / 60.f);
    const std::string path = dir + "/" + v.file;
    if (!Display::SaveScreenshot(path)) return 1;
    std::printf("%s: %d draw calls\n", path.c_str(), Graphics::drawCalls());
  }
  return 0;
}
