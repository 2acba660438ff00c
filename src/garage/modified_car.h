#pragma once
// The drivable player car's dressing: on its first frame in a level it wears the player's saved
// rim, body colour, window colour and wrap.
#include <memory>
#include <string>

#include "platform/core/core.h"
#include "platform/render/render.h"
#include "profile/catalogue.h"

class ModifiedCar : public Component {
 public:
  CarObjectData rimData;
  ColorData carColorData;
  ColorData windowColorData;
  WrapData wrapData;
  std::shared_ptr<Material> carMaterial;
  std::shared_ptr<Material> windowMaterial;
  std::shared_ptr<Texture> emptyTex;
  int carIndex = 0;  // not read: the dressing follows the player's car

 protected:
  void Start() override;

 private:
  void CreateRims();
  void SetCarColor();
  void SetWindowColor();
  void SetWrap();
  int rimIndex = 0, carColorIndex = 0, windowIndex = 0, wrapIndex = 0;
};

// Settings of a car's saved decal texture; no behaviour of its own.
class DecalTexInGame : public Component {
 public:
  std::shared_ptr<Texture> emptyTex;
  std::string fileName = "0tex.png";

 private:
  std::string filePath = "Tex";
};
