#pragma once
// The nine drivable car templates "Car0".."Car8" and the nine showroom models at
// kShowroomAddress + index + ".prefab", by car index, all built from the generated bodies of
// content/cars/; both register the rim templates "Rim0".."Rim9" too.
namespace PlayerCarTemplates {
inline constexpr const char* kShowroomAddress = "Assets/Prefabs/MenuCars/";
void Register();
void RegisterShowroom();
}  // namespace PlayerCarTemplates
