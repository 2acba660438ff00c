#pragma once
// The nine drivable car templates "Car0".."Car8", by car index.
namespace PlayerCarTemplates {
void Register();
}
