#pragma once
// Small scenes for the physics tests: boxes and spheres, static or with a body, and a recorder of
// contact calls.
#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "support/headless_engine.h"

class PhysicsTest : public EngineTest {
 protected:
  PhysicsTest() { Physics::gravity = {0.f, -9.81f, 0.f}; }

  // A box collider; with mass > 0 it gets a Rigidbody.
  GameObject* Box(const std::string& name, Vector3 position, Vector3 size, float mass = 0.f) {
    auto* go = GameObject::Create(name);
    go->transform()->SetPosition(position);
    go->AddComponent<BoxCollider>()->size = size;
    if (mass > 0) go->AddComponent<Rigidbody>()->mass = mass;
    return go;
  }
  GameObject* Ground(const std::string& tag = "Untagged") {
    auto* go = Box("Ground", {0, -0.5f, 0}, {200, 1, 200});
    go->tag = tag;
    return go;
  }
  GameObject* Trigger(const std::string& name, Vector3 position, Vector3 size) {
    auto* go = Box(name, position, size);
    go->GetComponent<BoxCollider>()->isTrigger = true;
    return go;
  }
  // Seconds of 60 Hz frames.
  void Run(float seconds) { Step(static_cast<int>(seconds * 60.f + 0.5f)); }
};

// Writes one line per contact call: "<call> <other object's name>".
struct ContactLog : Component {
  std::vector<std::string> lines;
  std::vector<Collision> collisions;
  void OnTriggerEnter(Collider* c) override { lines.push_back("TriggerEnter " + c->gameObject()->name); }
  void OnTriggerStay(Collider* c) override { Stay("TriggerStay " + c->gameObject()->name); }
  void OnTriggerExit(Collider* c) override { lines.push_back("TriggerExit " + c->gameObject()->name); }
  void OnCollisionEnter(const Collision& c) override {
    lines.push_back("CollisionEnter " + c.collider->gameObject()->name);
    collisions.push_back(c);
  }
  void OnCollisionStay(const Collision& c) override { Stay("CollisionStay " + c.collider->gameObject()->name); }
  void OnCollisionExit(const Collision& c) override {
    lines.push_back("CollisionExit " + c.collider->gameObject()->name);
  }

 private:
  // Runs of stays collapse into one line, so sequences read as enter, stay, exit.
  void Stay(const std::string& line) {
    if (lines.empty() || lines.back() != line) lines.push_back(line);
  }
};
