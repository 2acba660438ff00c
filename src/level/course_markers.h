#pragma once
// Course markers and triggers: four markers whose poses the level manager reads, the two finish
// triggers, wrong-way volumes, bobbing arrows, and the player car's collision watcher.
#include "platform/core/core.h"

class Collider;
struct Collision;

namespace Tarvello {

// Markers: no behaviour, only a pose in the level template.
class CarPos : public Component {};
class CharStartPos : public Component {};
class GetInPos : public Component {};
class GetOutPos : public Component {};

// Front trigger of the finish zone.
class FinishOn : public Component {
 public:
  void OnTriggerEnter(Collider* other) override;
  void OnTriggerExit(Collider* other) override;
};

// Back trigger of the finish zone.
class FinishArka : public Component {
 public:
  void OnTriggerEnter(Collider* other) override;
  void OnTriggerExit(Collider* other) override;
};

// Driving into it marks the trip as having gone the wrong way.
class WrongWay : public Component {
 public:
  void OnTriggerEnter(Collider* other) override;
};

// An arrow that bobs up and down and vanishes when the car drives through it.
class ArrowAnim : public Component {
 public:
  void OnTriggerEnter(Collider* other) override;

 protected:
  void Start() override;
};

// On the player's car: obstacle, traffic and passenger hits.
class CarCrash : public Component {
 public:
  bool once = true;  // the character hit has not been counted yet
  void OnCollisionEnter(const Collision& collision) override;

 protected:
  void Start() override { once = true; }
};

}  // namespace Tarvello
