/*
 * Builds the passenger templates from primitive shapes and hand-keyed animation clips. Register
 * makes one animator controller per look and registers a factory that calls Build for it. Limb
 * lengths worked out from the look's height feed both the joint skeleton and the clips, so sitting
 * down and falling fit each body. The joints are found by name: the paths the clips animate must
 * match the hierarchy that BuildModel and its helpers create. Parameter names come from Character
 * and DoorInteraction, which ties the controller's transitions to those classes.
 */
#include "level/passengers.h"

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

#include "level/character.h"
#include "level/character_interaction.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"

namespace Tarvello::Passengers {

namespace {

enum class Hair { Short, Long, Bun, Fringe };
enum class Headwear { None, Cap, Hat };
// Beyond the trunk details, Dress bares the arms and legs, and Dress and Coat colour the pelvis
// like the top instead of the bottom.
enum class Outfit { Suit, Dress, Sweater, Hoodie, Coat };

// What makes one passenger look unlike the others.
struct Look {
  float height;  // metres, feet to crown
  // Scales widths and depths but not limb lengths: at 1.32 the chest is 0.38 * 1.32, about 0.50 m
  // wide.
  float build;   // width of the body, 1 = average
  float mass;
  // headwear is read only when hat is not None, so bareheaded looks leave it as {}.
  Color skin, top, bottom, shoes, hair, headwear;
  Hair hairStyle;
  Headwear hat;
  Outfit outfit;
};

// A row's position is the index passed to TemplateName and Build. Rows are filled by member order,
// so inserting a member into Look shifts the values after it. If kCount grows without a new row,
// the extra look is all zeros and has no height.
const Look kLooks[kCount] = {
    // A tall man in a charcoal suit and red tie.
    {1.86f, 1.0f, 82.f, {0.87f, 0.69f, 0.57f}, {0.22f, 0.24f, 0.29f}, {0.17f, 0.18f, 0.21f}, {0.06f, 0.06f, 0.06f},
     {0.24f, 0.15f, 0.09f}, {}, Hair::Short, Headwear::None, Outfit::Suit},
    // A slim woman in a red dress with long black hair.
    {1.66f, 0.84f, 58.f, {0.96f, 0.80f, 0.68f}, {0.82f, 0.10f, 0.14f}, {0.96f, 0.80f, 0.68f}, {0.10f, 0.08f, 0.08f},
     {0.07f, 0.05f, 0.05f}, {}, Hair::Long, Headwear::None, Outfit::Dress},
    // A heavy older man in a green sweater and a brown hat.
    {1.72f, 1.32f, 95.f, {0.45f, 0.30f, 0.20f}, {0.24f, 0.45f, 0.27f}, {0.72f, 0.63f, 0.47f}, {0.30f, 0.18f, 0.10f},
     {0.62f, 0.62f, 0.6f}, {0.34f, 0.23f, 0.14f}, Hair::Fringe, Headwear::Hat, Outfit::Sweater},
    // A student in a yellow hoodie, jeans and a blue cap.
    {1.78f, 0.95f, 70.f, {0.76f, 0.56f, 0.40f}, {0.96f, 0.74f, 0.12f}, {0.19f, 0.29f, 0.55f}, {0.93f, 0.93f, 0.93f},
     {0.12f, 0.08f, 0.05f}, {0.12f, 0.32f, 0.78f}, Hair::Short, Headwear::Cap, Outfit::Hoodie},
    // A short woman in a purple coat with a blonde bun.
    {1.58f, 0.96f, 62.f, {0.60f, 0.41f, 0.29f}, {0.50f, 0.24f, 0.62f}, {0.12f, 0.12f, 0.14f}, {0.55f, 0.10f, 0.10f},
     {0.92f, 0.78f, 0.42f}, {}, Hair::Bun, Headwear::None, Outfit::Coat},
};

// Body proportions from height and build.
struct Body {
  float hip, thigh, shin, foot, torso, head, upperArm, foreArm, shoulder;
  // Splits the height so that the parts add up to it again. For 1.86 m: hip 0.893, thigh 0.412,
  // shin 0.381, head 0.242 and torso 0.615.
  explicit Body(const Look& l) {
    hip = 0.48f * l.height;
    foot = 0.07f;
    // The 0.03 is how far BuildLeg hangs the thigh below the hips. Both must change together, or
    // the soles no longer stand at height 0.
    const float leg = hip - 0.03f - foot;
    thigh = 0.52f * leg;
    shin = leg - thigh;
    head = 0.13f * l.height;
    // 0.06 is the rise from hips to spine in BuildModel and 0.05 the rise from neck to head in
    // BuildHead; taking them off here puts the crown at l.height.
    torso = l.height - hip - 0.06f - 0.05f - head;
    upperArm = 0.17f * l.height;
    foreArm = 0.15f * l.height;
    // Sideways offset of the shoulder joint from the spine. Half the chest is 0.19 * build, so the
    // joint sits 0.04 m outside it whatever the build.
    shoulder = 0.19f * l.build + 0.04f;
  }
};

// ---- clips ---------------------------------------------------------------------------------

constexpr const char* kHips = "Hips";
// Paths run from the object that holds the animator, the model, down through the joint names. A
// joint renamed in the builders needs the same change here, or its keys have nothing to move.
constexpr const char* kSpine = "Hips/Spine";
constexpr const char* kNeck = "Hips/Spine/Neck";
constexpr const char* kShoulderL = "Hips/Spine/ShoulderL";
constexpr const char* kShoulderR = "Hips/Spine/ShoulderR";
constexpr const char* kElbowL = "Hips/Spine/ShoulderL/ElbowL";
constexpr const char* kElbowR = "Hips/Spine/ShoulderR/ElbowR";
constexpr const char* kThighL = "Hips/ThighL";
constexpr const char* kThighR = "Hips/ThighR";
constexpr const char* kKneeL = "Hips/ThighL/KneeL";
constexpr const char* kKneeR = "Hips/ThighR/KneeR";

using Keys = std::vector<Keyframe<Vector3>>;

// Keys of a rotation about X only, the joints' bend axis.
Keys Bend(std::initializer_list<std::pair<float, float>> keys) {
  // In these clips a negative angle swings a thigh or upper arm forward, and a positive one folds
  // a knee back. The pair {0.5f, 25} becomes a key at 0.5 s with the angles (25, 0, 0).
  Keys out;
  for (auto [t, a] : keys) out.push_back({t, {a, 0.f, 0.f}});
  return out;
}

// Each track ends on the pose it starts with, so the 3 s loop has no jump. The knees shift the
// weight between the legs: at 1.5 s the left is bent 6 degrees and the right 2.
std::shared_ptr<AnimationClip> Idle() {
  auto c = std::make_shared<AnimationClip>("Idle", 3.f, true);
  c->Move(kHips, {{0.f, {}}, {0.75f, {0.012f, -0.004f, 0.f}}, {1.5f, {}}, {2.25f, {-0.012f, -0.004f, 0.f}}, {3.f, {}}})
      .Rotate(kSpine, {{0.f, {1, 0, 0}}, {0.75f, {1, 0, -1.5f}}, {1.5f, {2, 0, 0}}, {2.25f, {1, 0, 1.5f}}, {3.f, {1, 0, 0}}})
      .Rotate(kNeck, {{0.f, {}}, {0.9f, {0, 16, 0}}, {1.4f, {4, 12, 0}}, {2.2f, {0, -14, 0}}, {3.f, {}}})
      .Rotate(kShoulderL, {{0.f, {2, 0, -4}}, {1.5f, {-2, 0, -6}}, {3.f, {2, 0, -4}}})
      .Rotate(kShoulderR, {{0.f, {2, 0, 4}}, {1.5f, {-2, 0, 6}}, {3.f, {2, 0, 4}}})
      .Rotate(kElbowL, Bend({{0.f, -8}, {3.f, -8}}))
      .Rotate(kElbowR, Bend({{0.f, -8}, {3.f, -8}}))
      .Rotate(kKneeL, Bend({{0.f, 3}, {1.5f, 6}, {3.f, 3}}))
      .Rotate(kKneeR, Bend({{0.f, 5}, {1.5f, 2}, {3.f, 5}}));
  return c;
}

// One stride cycle: the left leg forward at the start, the right half way; 1.3 m per cycle.
std::shared_ptr<AnimationClip> Walk() {
  auto c = std::make_shared<AnimationClip>("Walk", 1.f, true);
  // The hips bob twice a cycle, lowest at 0 and 0.5 s when the legs are spread and highest as they
  // pass each other. Each arm swings against the leg on its side. A knee folds to 55 degrees while
  // its leg comes forward, which lifts the foot clear of the ground.
  c->Move(kHips, {{0.f, {0, -0.025f, 0}}, {0.25f, {0, 0.01f, 0}}, {0.5f, {0, -0.025f, 0}}, {0.75f, {0, 0.01f, 0}},
                  {1.f, {0, -0.025f, 0}}})
      .Rotate(kHips, {{0.f, {0, 5, 0}}, {0.5f, {0, -5, 0}}, {1.f, {0, 5, 0}}})
      .Rotate(kSpine, {{0.f, {4, -9, 0}}, {0.5f, {4, 9, 0}}, {1.f, {4, -9, 0}}})
      .Rotate(kThighL, Bend({{0.f, -25}, {0.5f, 25}, {1.f, -25}}))
      .Rotate(kThighR, Bend({{0.f, 25}, {0.5f, -25}, {1.f, 25}}))
      .Rotate(kKneeL, Bend({{0.f, 5}, {0.5f, 10}, {0.75f, 55}, {1.f, 5}}))
      .Rotate(kKneeR, Bend({{0.f, 10}, {0.25f, 55}, {0.5f, 5}, {1.f, 10}}))
      .Rotate(kShoulderL, {{0.f, {20, 0, -4}}, {0.5f, {-20, 0, -4}}, {1.f, {20, 0, -4}}})
      .Rotate(kShoulderR, {{0.f, {-20, 0, 4}}, {0.5f, {20, 0, 4}}, {1.f, {-20, 0, 4}}})
      .Rotate(kElbowL, Bend({{0.f, -10}, {0.5f, -30}, {1.f, -10}}))
      .Rotate(kElbowR, Bend({{0.f, -30}, {0.5f, -10}, {1.f, -30}}))
      .RootMotion({{0.f, {}}, {1.f, {0, 0, 1.3f}}});
  return c;
}

// From the start spot by the right-hand door, facing the car: wait for the door, step in turning
// towards the car's front, sit down. The model's +Z points into the car.
std::shared_ptr<AnimationClip> GetIn(float drop) {
  // Hip offsets count from the standing pose, so the seat is drop metres lower and 0.9 m ahead.
  // Seated uses the same offset; changing one alone would make the passenger slide between the two
  // clips.
  const Vector3 seat{0.f, -drop, 0.9f};
  auto c = std::make_shared<AnimationClip>("GetIn", 2.2f, false);
  // The hips stay put until 0.55 s, are turned by 1.3 s and seated by 1.8 s. The left leg steps
  // first, at 0.9 s, and the right follows at 1.15 s. The last 0.4 s holds the seated pose, and
  // the end event fires at the clip's end.
  c->Move(kHips, {{0.f, {}}, {0.55f, {}}, {0.95f, {0, 0.02f, 0.35f}}, {1.3f, {0, 0, 0.6f}}, {1.8f, seat}, {2.2f, seat}})
      .Rotate(kHips, {{0.f, {}}, {0.55f, {}}, {1.3f, {0, 90, 0}}, {2.2f, {0, 90, 0}}})
      .Rotate(kSpine, Bend({{0.f, 0}, {0.55f, 5}, {1.3f, 20}, {1.8f, -5}, {2.2f, -5}}))
      .Rotate(kNeck, Bend({{0.f, 0}, {0.55f, 8}, {1.3f, 10}, {1.8f, 0}, {2.2f, 0}}))
      .Rotate(kThighL, Bend({{0.f, 0}, {0.55f, 0}, {0.9f, -35}, {1.3f, -10}, {1.8f, -85}, {2.2f, -85}}))
      .Rotate(kKneeL, Bend({{0.f, 0}, {0.55f, 0}, {0.9f, 45}, {1.3f, 15}, {1.8f, 85}, {2.2f, 85}}))
      .Rotate(kThighR, Bend({{0.f, 0}, {0.9f, 0}, {1.15f, -30}, {1.4f, -20}, {1.8f, -85}, {2.2f, -85}}))
      .Rotate(kKneeR, Bend({{0.f, 0}, {0.9f, 0}, {1.15f, 45}, {1.4f, 30}, {1.8f, 85}, {2.2f, 85}}))
      .Rotate(kShoulderL, {{0.f, {0, 0, -4}}, {0.55f, {-25, 0, -10}}, {1.3f, {-15, 0, -6}}, {1.8f, {-25, 0, -4}}, {2.2f, {-25, 0, -4}}})
      .Rotate(kShoulderR, {{0.f, {0, 0, 4}}, {0.55f, {-10, 0, 6}}, {1.3f, {-30, 0, 10}}, {1.8f, {-25, 0, 4}}, {2.2f, {-25, 0, 4}}})
      .Rotate(kElbowL, Bend({{0.f, -8}, {1.8f, -45}, {2.2f, -45}}))
      .Rotate(kElbowR, Bend({{0.f, -8}, {1.8f, -45}, {2.2f, -45}}))
      .AddEvent(2.2f, std::string(AnimatorMovement::kGetInEndEvent));
  return c;
}

// Begins in the pose GetIn ends with, so the short fade between them moves nothing. Just the spine
// and neck move during the loop.
std::shared_ptr<AnimationClip> Seated(float drop) {
  const Vector3 seat{0.f, -drop, 0.9f};
  auto c = std::make_shared<AnimationClip>("Seated", 4.f, true);
  c->Move(kHips, {{0.f, seat}, {4.f, seat}})
      .Rotate(kHips, {{0.f, {0, 90, 0}}, {4.f, {0, 90, 0}}})
      .Rotate(kSpine, Bend({{0.f, -5}, {2.f, -3}, {4.f, -5}}))
      .Rotate(kNeck, {{0.f, {}}, {1.5f, {0, -15, 0}}, {3.f, {0, 8, 0}}, {4.f, {}}})
      .Rotate(kThighL, Bend({{0.f, -85}, {4.f, -85}}))
      .Rotate(kThighR, Bend({{0.f, -85}, {4.f, -85}}))
      .Rotate(kKneeL, Bend({{0.f, 85}, {4.f, 85}}))
      .Rotate(kKneeR, Bend({{0.f, 85}, {4.f, 85}}))
      .Rotate(kShoulderL, {{0.f, {-25, 0, -4}}, {4.f, {-25, 0, -4}}})
      .Rotate(kShoulderR, {{0.f, {-25, 0, 4}}, {4.f, {-25, 0, 4}}})
      .Rotate(kElbowL, Bend({{0.f, -45}, {4.f, -45}}))
      .Rotate(kElbowR, Bend({{0.f, -45}, {4.f, -45}}));
  return c;
}

// The start spot has moved 0.5 m out (so the seat is 1.4 m in): stand up and step out, turn away
// from the car while the root turns round, and walk a few steps away.
std::shared_ptr<AnimationClip> GetOut(float drop) {
  const Vector3 seat{0.f, -drop, 1.4f};
  auto c = std::make_shared<AnimationClip>("GetOut", 3.4f, false);
  // Between 1.4 and 1.9 s the hips turn back from 90 to 0 while the root turns from 0 to 180, so
  // the body's heading goes smoothly from 90 to 180: half way it is 45 + 90 = 135. From then on
  // hips and root agree and the steps lead straight ahead. The root covers 1.5 m between 1.9 and
  // 3.1 s, in time with the leg swings, then stands still until the end event.
  c->Move(kHips, {{0.f, seat}, {0.5f, seat}, {0.95f, {0, -drop * 0.45f, 0.75f}}, {1.4f, {}}, {3.4f, {}}})
      .Rotate(kHips, {{0.f, {0, 90, 0}}, {1.4f, {0, 90, 0}}, {1.9f, {}}, {3.4f, {}}})
      .Rotate(kSpine, Bend({{0.f, -5}, {0.5f, -5}, {0.95f, 20}, {1.4f, 5}, {1.9f, 4}, {3.1f, 4}, {3.4f, 0}}))
      .Rotate(kThighL, Bend({{0.f, -85}, {0.5f, -85}, {0.95f, -50}, {1.4f, 0}, {1.65f, -20}, {1.9f, 0},
                             {2.2f, -25}, {2.5f, 25}, {2.8f, -25}, {3.1f, 0}, {3.4f, 0}}))
      .Rotate(kKneeL, Bend({{0.f, 85}, {0.5f, 85}, {0.95f, 60}, {1.4f, 5}, {1.65f, 35}, {1.9f, 5}, {2.05f, 45},
                            {2.2f, 5}, {2.5f, 10}, {2.65f, 50}, {2.8f, 5}, {3.4f, 0}}))
      .Rotate(kThighR, Bend({{0.f, -85}, {0.5f, -85}, {0.95f, -60}, {1.4f, 0}, {1.75f, -20}, {1.9f, 0},
                             {2.2f, 25}, {2.5f, -25}, {2.8f, 25}, {3.1f, 0}, {3.4f, 0}}))
      .Rotate(kKneeR, Bend({{0.f, 85}, {0.5f, 85}, {0.95f, 70}, {1.4f, 5}, {1.75f, 35}, {1.9f, 5}, {2.2f, 10},
                            {2.35f, 50}, {2.5f, 5}, {2.8f, 10}, {2.95f, 45}, {3.1f, 5}, {3.4f, 0}}))
      .Rotate(kShoulderL, {{0.f, {-25, 0, -4}}, {0.5f, {-40, 0, -10}}, {1.4f, {-10, 0, -6}}, {1.9f, {0, 0, -4}},
                           {2.2f, {20, 0, -4}}, {2.5f, {-20, 0, -4}}, {2.8f, {20, 0, -4}}, {3.1f, {0, 0, -4}},
                           {3.4f, {0, 0, -4}}})
      .Rotate(kShoulderR, {{0.f, {-25, 0, 4}}, {1.4f, {-10, 0, 6}}, {1.9f, {0, 0, 4}}, {2.2f, {-20, 0, 4}},
                           {2.5f, {20, 0, 4}}, {2.8f, {-20, 0, 4}}, {3.1f, {0, 0, 4}}, {3.4f, {0, 0, 4}}})
      .Rotate(kElbowL, Bend({{0.f, -45}, {1.4f, -15}, {3.4f, -8}}))
      .Rotate(kElbowR, Bend({{0.f, -45}, {1.4f, -15}, {3.4f, -8}}))
      .RootMotion({{0.f, {}}, {1.9f, {}}, {3.1f, {0, 0, 1.5f}}, {3.4f, {0, 0, 1.5f}}},
                  {{0.f, 0.f}, {1.4f, 0.f}, {1.9f, 180.f}, {3.4f, 180.f}})
      .AddEvent(3.4f, std::string(AnimatorMovement::kGetOutEndEvent));
  return c;
}

// Knocked over backwards: lands on the back and stays down.
std::shared_ptr<AnimationClip> Hit(float hip) {
  auto c = std::make_shared<AnimationClip>("Hit", 1.1f, false);
  // The hips end 0.12 m above the ground, about half the trunk's depth, so the back rests on it.
  // With a hip height of 0.893 they sink 0.773 m. The clip doesn't loop, and no transition in
  // MakeController names Hit as its source.
  c->Move(kHips, {{0.f, {}}, {0.25f, {0, -0.05f, -0.1f}}, {0.8f, {0, -(hip - 0.13f), -0.35f}}, {1.1f, {0, -(hip - 0.12f), -0.4f}}})
      .Rotate(kHips, {{0.f, {}}, {0.25f, {-15, 0, 5}}, {0.8f, {-85, 0, 8}}, {1.1f, {-88, 0, 6}}})
      .Rotate(kSpine, Bend({{0.f, 0}, {0.25f, -10}, {1.1f, -2}}))
      .Rotate(kNeck, {{0.f, {}}, {0.3f, {-25, 0, 0}}, {0.8f, {15, 0, 0}}, {1.1f, {10, 0, 5}}})
      .Rotate(kShoulderL, {{0.f, {0, 0, -4}}, {0.3f, {-120, 0, -30}}, {0.8f, {-160, 0, -60}}, {1.1f, {-170, 0, -70}}})
      .Rotate(kShoulderR, {{0.f, {0, 0, 4}}, {0.3f, {-110, 0, 35}}, {0.8f, {-150, 0, 65}}, {1.1f, {-165, 0, 75}}})
      .Rotate(kElbowL, Bend({{0.f, -8}, {0.3f, -40}, {1.1f, -20}}))
      .Rotate(kElbowR, Bend({{0.f, -8}, {0.3f, -40}, {1.1f, -20}}))
      .Rotate(kThighL, Bend({{0.f, 0}, {0.3f, -30}, {0.8f, -15}, {1.1f, -10}}))
      .Rotate(kThighR, Bend({{0.f, 0}, {0.3f, -10}, {0.8f, -25}, {1.1f, -20}}))
      .Rotate(kKneeL, Bend({{0.f, 0}, {0.3f, 40}, {1.1f, 20}}))
      .Rotate(kKneeR, Bend({{0.f, 0}, {0.3f, 20}, {1.1f, 35}}));
  return c;
}

// Made per body because the seat and fall depths depend on the hip height. drop is how far the
// hips sink to sit: 0.893 - 0.55 = 0.343 m for the 1.86 m man and 0.208 m for the 1.58 m woman.
// The minimum of 0.15 takes over below a hip height of 0.70 m, which is a body of about 1.46 m.
std::shared_ptr<const AnimatorController> MakeController(const Body& body) {
  using C = AnimatorController::Condition;
  // The seat of a car is about 0.55 m above the ground.
  const float drop = std::max(0.15f, body.hip - 0.55f);
  const std::string getIn(DoorInteraction::kGetInTrigger), getOut(DoorInteraction::kGetOutTrigger);
  auto c = std::make_shared<AnimatorController>();
  // A transition's names must equal the parameters and states added before it. GetIn to Seated and
  // GetOut to Idle carry no condition and leave at the end of their clip, while the others wait
  // for a flag or trigger. GetIn and Hit name no source state, so they aren't tied to Idle or
  // Walk.
  c->AddFloat(std::string(Character::kVertical))
      .AddFloat(std::string(Character::kHorizontal))
      .AddBool(std::string(Character::kIsMove))
      .AddTrigger(std::string(Character::kHit))
      .AddTrigger(getIn)
      .AddTrigger(getOut)
      .AddState("Idle", Idle())
      .AddState("Walk", Walk(), 1.f, std::string(Character::kVertical))
      .AddState("GetIn", GetIn(drop))
      .AddState("Seated", Seated(drop))
      .AddState("GetOut", GetOut(drop))
      .AddState("Hit", Hit(body.hip))
      .AddTransition({"Idle", "Walk", {C::Is(std::string(Character::kIsMove))}, 0.25f})
      .AddTransition({"Walk", "Idle", {C::IsNot(std::string(Character::kIsMove))}, 0.25f})
      .AddTransition({"", "GetIn", {C::Is(getIn)}, 0.2f})
      .AddTransition({"GetIn", "Seated", {}, 0.1f, 1.f})
      // No fade: the start spot moves out with the command and the clip's first pose makes up for it.
      .AddTransition({"Seated", "GetOut", {C::Is(getOut)}, 0.f})
      .AddTransition({"GetOut", "Idle", {}, 0.2f, 1.f})
      .AddTransition({"", "Hit", {C::Is(std::string(Character::kHit))}, 0.1f});
  return c;
}

// ---- body ------------------------------------------------------------------------------------

class Builder {
 public:
  std::shared_ptr<Material> Paint(Color c) {
    // Parts of the same colour share one material. Alpha is not in the key, so two colours that
    // differ in alpha alone would get the material made first.
    auto key = std::make_tuple(c.r, c.g, c.b);
    auto& m = materials_[key];
    if (!m) {
      m = std::make_shared<Material>(Shader::Find("Standard"));
      m->SetColor(c);
    }
    return m;
  }

  // Joints are empty, unscaled objects. Shapes hang beside the child joints rather than above
  // them, so a shape's scale never stretches the limbs further down.
  static Transform* Joint(Transform* parent, const char* name, Vector3 position) {
    Transform* t = GameObject::Create(name, parent)->transform();
    t->SetLocalPosition(position);
    return t;
  }

  // Capsules and cylinders are two units tall before scaling, so their y scale is half the wanted
  // length; cubes and spheres take the full size.
  void Part(Transform* parent, PrimitiveType type, Vector3 position, Vector3 scale, Color color,
            Vector3 euler = {}) {
    GameObject* go = CreatePrimitive(type, "Mesh", parent);
    // A passenger is a few hundred pixels tall at most: the usual 24 segments round a head or a
    // button cost thousands of triangles a frame (cast into the shadows too) and show nothing
    // that 12 or 8 do not.
    const float across = type == PrimitiveType::Sphere ? std::max({scale.x, scale.y, scale.z}) : std::max(scale.x, scale.z);
    // For shapes other than spheres the length is ignored, so a long, thin arm still counts as
    // small. The tall man's head, 0.24 m, gets 12 segments; his eyes at 0.036 m and his thighs at
    // 0.147 m get 8.
    go->GetComponent<MeshFilter>()->mesh = Mesh::Primitive(type, across >= 0.15f ? 12 : 8);
    go->transform()->SetLocalPosition(position);
    go->transform()->SetLocalEulerAngles(euler);
    go->transform()->SetLocalScale(scale);
    go->GetComponent<MeshRenderer>()->SetSharedMaterial(Paint(color));
  }

 private:
  std::map<std::tuple<float, float, float>, std::shared_ptr<Material>> materials_;
};

void BuildHead(Builder& b, Transform* neck, const Look& l, const Body& body) {
  const float d = body.head, r = d * 0.5f;
  b.Part(neck, PrimitiveType::Cylinder, {0, 0.025f, 0}, {0.085f * l.build, 0.03f, 0.085f * l.build}, l.skin);
  Transform* head = Builder::Joint(neck, "Head", {0, 0.05f, 0});
  // The head's centre lies one radius above its joint, so the sphere starts at the joint and ends
  // at the crown. The face, hair and hat are placed from here, with +Z as the side of the face.
  const Vector3 c{0, r, 0};
  b.Part(head, PrimitiveType::Sphere, c, {d * 0.9f, d, d * 0.95f}, l.skin);
  const Color eye{0.05f, 0.05f, 0.07f};
  // The eye's centre lies about on the head's surface, so half of it shows. For r = 0.121 the
  // ellipsoid is about 0.103 deep at this spot, and r * 0.85 is 0.103 too.
  b.Part(head, PrimitiveType::Sphere, c + Vector3{-0.04f, 0.03f, r * 0.85f}, {0.032f, 0.036f, 0.02f}, eye);
  b.Part(head, PrimitiveType::Sphere, c + Vector3{0.04f, 0.03f, r * 0.85f}, {0.032f, 0.036f, 0.02f}, eye);
  b.Part(head, PrimitiveType::Cube, c + Vector3{0, -0.005f, r * 0.92f}, {0.03f, 0.05f, 0.04f}, l.skin * 0.92f);
  b.Part(head, PrimitiveType::Cube, c + Vector3{0, -r * 0.5f, r * 0.8f}, {0.06f, 0.012f, 0.02f}, l.skin * 0.6f);

  // The hair is a shell slightly wider than the head, moved up and back so that the face stays
  // free. Long adds a slab behind the neck and Bun a ball at the back.
  switch (l.hairStyle) {
    case Hair::Short:
      b.Part(head, PrimitiveType::Sphere, c + Vector3{0, r * 0.3f, -r * 0.1f}, {d * 0.96f, d * 0.78f, d * 1.0f}, l.hair);
      break;
    case Hair::Long:
      b.Part(head, PrimitiveType::Sphere, c + Vector3{0, r * 0.3f, -r * 0.08f}, {d * 0.98f, d * 0.8f, d * 1.02f}, l.hair);
      b.Part(head, PrimitiveType::Cube, c + Vector3{0, -r * 0.55f, -r * 0.55f}, {d * 0.95f, d * 1.15f, d * 0.4f}, l.hair);
      break;
    case Hair::Bun:
      b.Part(head, PrimitiveType::Sphere, c + Vector3{0, r * 0.3f, -r * 0.1f}, {d * 0.96f, d * 0.78f, d * 1.0f}, l.hair);
      b.Part(head, PrimitiveType::Sphere, c + Vector3{0, r * 0.85f, -r * 0.75f}, {d * 0.45f, d * 0.45f, d * 0.45f}, l.hair);
      break;
    case Hair::Fringe:
      // Set low and flat: its top is at r * 0.4 above the centre, so the crown stays bald and the
      // hair shows at the back and sides.
      b.Part(head, PrimitiveType::Sphere, c + Vector3{0, -r * 0.05f, -r * 0.3f}, {d * 0.88f, d * 0.45f, d * 0.8f}, l.hair);
      break;
  }
  switch (l.hat) {
    case Headwear::None: break;
    case Headwear::Cap:
      // Slightly wider and deeper than the short hair, 0.98 and 1.04 of d against 0.96 and 1.0, so
      // the hair doesn't poke through the sides.
      b.Part(head, PrimitiveType::Sphere, c + Vector3{0, r * 0.42f, 0}, {d * 0.98f, d * 0.66f, d * 1.04f}, l.headwear);
      b.Part(head, PrimitiveType::Cube, c + Vector3{0, r * 0.5f, r * 0.95f}, {d * 0.75f, 0.02f, d * 0.55f}, l.headwear,
             {-8, 0, 0});
      break;
    case Headwear::Hat:
      b.Part(head, PrimitiveType::Cylinder, c + Vector3{0, r * 0.62f, 0}, {d * 1.75f, 0.008f, d * 1.75f}, l.headwear);
      // Raised by its own half height, d * 0.24, so that it stands on the brim. The darker band
      // below is 2 percent wider, or it would vanish inside the crown.
      b.Part(head, PrimitiveType::Cylinder, c + Vector3{0, r * 0.62f + d * 0.24f, 0}, {d * 1.0f, d * 0.24f, d * 1.0f},
             l.headwear);
      b.Part(head, PrimitiveType::Cylinder, c + Vector3{0, r * 0.62f + d * 0.07f, 0}, {d * 1.02f, d * 0.06f, d * 1.02f},
             l.headwear * 0.45f);
      break;
  }
}

// side is -1 for the left arm and 1 for the right. It mirrors the offsets and picks the joint
// names, which must agree with the clip paths.
void BuildArm(Builder& b, Transform* spine, const Look& l, const Body& body, float side) {
  const bool left = side < 0.f;
  const bool bareArms = l.outfit == Outfit::Dress;
  Transform* shoulder = Builder::Joint(spine, left ? "ShoulderL" : "ShoulderR", {side * body.shoulder, body.torso - 0.055f, 0});
  // The lower limit keeps slim arms from getting too thin: builds up to 1 give 0.0855 m, and 1.32
  // gives 0.113 m.
  const float w = 0.095f * std::max(0.9f, l.build * 0.9f);
  b.Part(shoulder, PrimitiveType::Sphere, {-side * 0.015f, 0, 0}, {w * 1.5f, w * 1.4f, w * 1.5f}, l.top);
  b.Part(shoulder, PrimitiveType::Capsule, {0, -body.upperArm * 0.5f + 0.02f, 0}, {w, body.upperArm * 0.5f, w},
         bareArms ? l.skin : l.top);
  // The same 0.02 lift as in the upper arm above, so the joint lies exactly at the capsule's lower
  // end. The ball on it covers the gap that opens when the elbow bends.
  Transform* elbow = Builder::Joint(shoulder, left ? "ElbowL" : "ElbowR", {0, -body.upperArm + 0.02f, 0});
  b.Part(elbow, PrimitiveType::Sphere, {}, {w * 0.92f, w * 0.92f, w * 0.92f}, bareArms ? l.skin : l.top);
  b.Part(elbow, PrimitiveType::Capsule, {0, -body.foreArm * 0.5f, 0}, {w * 0.88f, body.foreArm * 0.5f, w * 0.88f},
         bareArms ? l.skin : l.top);
  // The hand keeps the skin colour with long sleeves too.
  b.Part(elbow, PrimitiveType::Sphere, {0, -body.foreArm - 0.03f, 0.01f}, {0.075f, 0.1f, 0.05f}, l.skin);
}

void BuildLeg(Builder& b, Transform* hips, const Look& l, const Body& body, float side) {
  const bool left = side < 0.f;
  const bool bareShins = l.outfit == Outfit::Dress;
  Transform* thigh = Builder::Joint(hips, left ? "ThighL" : "ThighR", {side * 0.095f * l.build, -0.03f, 0});
  const float w = 0.14f * l.build;
  // A half length of 0.55 instead of 0.5 makes the capsule run past both joints by a twentieth of
  // the thigh, about 0.02 m, which hides the seams when the leg bends. The shin does the same.
  b.Part(thigh, PrimitiveType::Capsule, {0, -body.thigh * 0.5f, 0}, {w, body.thigh * 0.55f, w * 1.05f},
         bareShins ? l.skin : l.bottom);
  Transform* knee = Builder::Joint(thigh, left ? "KneeL" : "KneeR", {0, -body.thigh, 0});
  b.Part(knee, PrimitiveType::Sphere, {}, {w * 0.86f, w * 0.86f, w * 0.88f}, bareShins ? l.skin : l.bottom);
  b.Part(knee, PrimitiveType::Capsule, {0, -body.shin * 0.5f, 0}, {w * 0.78f, body.shin * 0.55f, w * 0.8f},
         bareShins ? l.skin : l.bottom);
  // The box's underside is at shin + foot below the knee, which is ground level when standing.
  // Moving it 0.05 m forward puts the toes 0.18 m ahead of the leg and the heel 0.08 m behind.
  b.Part(knee, PrimitiveType::Cube, {0, -body.shin - body.foot * 0.5f, 0.05f}, {0.1f, body.foot, 0.26f}, l.shoes);
}

void BuildModel(Builder& b, Transform* model, const Look& l, const Body& body) {
  // The model's origin is between the soles, so the hips joint stands at hip height; the clips'
  // hip offsets start from there.
  Transform* hips = Builder::Joint(model, "Hips", {0, body.hip, 0});
  b.Part(hips, PrimitiveType::Cube, {0, 0.01f, 0}, {0.34f * l.build, 0.17f, 0.21f * l.build},
         l.outfit == Outfit::Dress || l.outfit == Outfit::Coat ? l.top : l.bottom);

  Transform* spine = Builder::Joint(hips, "Spine", {0, 0.06f, 0});
  const float depth = 0.22f * l.build, width = 0.38f * l.build;
  // A chest over a narrower waist, so the trunk tapers.
  b.Part(spine, PrimitiveType::Cube, {0, body.torso * 0.69f, 0}, {width, body.torso * 0.62f, depth}, l.top);
  // The chest spans 0.38 to 1.0 of the torso and the waist about 0 to 0.49, so they overlap and
  // leave no gap.
  b.Part(spine, PrimitiveType::Cube, {0, body.torso * 0.24f, 0}, {width * 0.86f, body.torso * 0.5f, depth * 0.92f}, l.top);
  // Details 0.01 m thick centred here start just inside the chest and stand out 9 mm, so no two
  // faces lie in the same plane. The tie goes 6 mm further out to stay in front of the shirt.
  const float front = depth * 0.5f + 0.004f;
  switch (l.outfit) {
    case Outfit::Suit:
      b.Part(spine, PrimitiveType::Cube, {0, body.torso * 0.82f, front}, {0.13f, body.torso * 0.34f, 0.01f}, Color::white);
      b.Part(spine, PrimitiveType::Cube, {0, body.torso * 0.7f, front + 0.006f}, {0.045f, body.torso * 0.48f, 0.01f},
             {0.72f, 0.08f, 0.1f});
      break;
    case Outfit::Dress:
      // The skirt hangs on the hips rather than on a thigh, so it keeps its shape while the legs
      // swing. The coat's lower part does the same.
      b.Part(hips, PrimitiveType::Cylinder, {0, -0.1f, 0}, {0.46f * l.build, 0.17f, 0.34f * l.build}, l.top);
      b.Part(spine, PrimitiveType::Cube, {0, body.torso * 0.3f, 0}, {width * 1.02f, 0.035f, depth * 1.04f}, l.top * 0.6f);
      break;
    case Outfit::Sweater:
      b.Part(spine, PrimitiveType::Cube, {0, 0.02f, 0}, {width * 1.03f, 0.05f, depth * 1.03f}, l.top * 0.75f);
      b.Part(spine, PrimitiveType::Cylinder, {0, body.torso, 0}, {0.16f * l.build, 0.02f, 0.15f * l.build}, l.top * 0.75f);
      break;
    case Outfit::Hoodie:
      b.Part(spine, PrimitiveType::Sphere, {0, body.torso - 0.01f, -depth * 0.45f}, {width * 0.8f, 0.14f, 0.16f}, l.top * 0.88f);
      b.Part(spine, PrimitiveType::Cube, {0, body.torso * 0.28f, front}, {width * 0.55f, body.torso * 0.2f, 0.01f}, l.top * 0.85f);
      break;
    case Outfit::Coat:
      b.Part(hips, PrimitiveType::Cube, {0, -0.12f, 0}, {width * 1.04f, 0.3f, depth * 1.06f}, l.top);
      // Three buttons, at 0.25, 0.5 and 0.75 of the torso's height.
      for (int i = 0; i < 3; ++i)
        b.Part(spine, PrimitiveType::Sphere, {0, body.torso * (0.25f + 0.25f * i), front}, {0.03f, 0.03f, 0.012f},
               {0.15f, 0.1f, 0.12f});
      break;
  }
  Transform* neck = Builder::Joint(spine, "Neck", {0, body.torso, 0});
  BuildHead(b, neck, l, body);
  BuildArm(b, spine, l, body, -1.f);
  BuildArm(b, spine, l, body, 1.f);
  BuildLeg(b, hips, l, body, -1.f);
  BuildLeg(b, hips, l, body, 1.f);
}

// The body with the collider and the visible model are siblings under one parent, so moving joints
// in a clip doesn't move the collider. They are linked through character->animator. The Builder is
// local, so materials are shared within one passenger and not between passengers.
GameObject* Build(int index, const std::shared_ptr<const AnimatorController>& controller) {
  const Look& l = kLooks[index];
  const Body body(l);
  Builder b;
  GameObject* parent = GameObject::Create(TemplateName(index));

  GameObject* root = GameObject::Create("Passenger", parent->transform());
  root->tag = "character";
  auto* rb = root->AddComponent<Rigidbody>();
  rb->mass = l.mass;
  rb->angularDrag = 5.f;
  // Stepped poses: the body is turned by teleporting it upright each frame.
  rb->interpolation = RigidbodyInterpolation::None;
  auto* capsule = root->AddComponent<CapsuleCollider>();
  // The radius grows with the build, from 0.24 m at 1 to 0.32 m at 1.32. The centre at half the
  // height puts the capsule's lower end at the root's origin, level with the soles.
  capsule->radius = 0.24f * l.build;
  capsule->height = l.height;
  capsule->center = {0, l.height * 0.5f, 0};

  GameObject* model = GameObject::Create("Model", parent->transform());
  BuildModel(b, model->transform(), l, body);
  auto* animator = model->AddComponent<Animator>();
  animator->SetController(controller);
  model->AddComponent<AnimatorMovement>();

  auto* character = root->AddComponent<Character>();
  character->animator = animator;
  root->AddComponent<CharacterInteraction>();
  return parent;
}

}  // namespace

// Register and Build both take the name from here; index 0 gives "Passenger0".
std::string TemplateName(int index) { return "Passenger" + std::to_string(index); }

void Register() {
  Engine& engine = Engine::Current();
  for (int i = 0; i < kCount; ++i) {
    // The clips and controller are made once, at registration, and the factory keeps them alive
    // through its captured pointer. Creating a passenger later builds new objects but shares this
    // controller.
    auto controller = MakeController(Body(kLooks[i]));
    engine.RegisterTemplate(TemplateName(i), [i, controller] { return Build(i, controller); });
  }
}

}  // namespace Tarvello::Passengers
