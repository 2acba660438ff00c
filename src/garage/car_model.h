#pragma once
// The generated car content in the game: the body and rim meshes of content/cars/ (read once,
// each mesh shared by every model that shows it), the rim templates "Rim0".."Rim9", and the
// dressing of a vehicle made by BuildCar with a generated body.
//
// A dressed car holds, under its root: "Model" with "Body" (paint), "Glass", "Trim",
// "PassengerDoorHinge" / "PassengerDoor" (+ "PassengerDoorGlass", the front right door) and "Lamps" with "HeadLampL/R",
// "BrakeLampL/R", "ReverseLampL/R" (each its own mesh; the lamps of one kind share a material).
#include <memory>
#include <string>

#include "garage/car_model_data.h"
#include "platform/core/core.h"
#include "platform/render/render.h"

struct CarSetup;

namespace CarModels {

inline constexpr int kCars = 9;

// Car `index`'s generated body, or nullptr (with an error logged) when its file is missing.
const CarModelData* Body(int index);
// The tyre and the rims.
const RimSetData* Rims();
// The mesh of a record, made on first use and shared afterwards.
std::shared_ptr<Mesh> MeshOf(const MeshData& data);

// The vehicle shape BuildCar needs for this body: size, clearance, wheels, mass.
CarSetup SetupFor(const CarModelData& body, int index);

// What a dressed car's look is made of.
struct Look {
  std::shared_ptr<Material> paint;   // the body paint: colour, "_Metallic", "_Glossiness", "_DecalTex"
  std::shared_ptr<Material> glass;   // the windows
  Transform* doorHinge = nullptr;    // the passenger door's hinge
};

// Replaces a BuildCar vehicle's boxes with the body's meshes and its tyres with the generated one.
// The paint starts at `paint`, the glass at `glass`.
Look Dress(GameObject* car, const CarModelData& body, const Color& paint, const Color& glass);

// Registers the rim templates named by index ("Rim0".."Rim9"): one object facing +x, for a wheel
// whose tyre is the generated one.
void RegisterRimTemplates();

}  // namespace CarModels
