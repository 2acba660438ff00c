// The passenger on a car: waiting, walking to the door, getting in, riding, getting out, and
// being run over; with the choice of door zone and the commands it must ignore.
#include <functional>
#include <string>

#include "level/character.h"
#include "level/character_interaction.h"
#include "level/game_manager.h"
#include "level/passengers.h"
#include "platform/physics/physics.h"
#include "support/headless_engine.h"

namespace Tarvello {
namespace {

// Takes a passenger through a whole trip on a box car and checks flags, animation and position at
// each stage. Standing in a door zone gives the passenger a closest door; StartGoToInteraction
// sends it there, where it is parented to the start spot and gets in. Once canGiveCommandInterrupt
// is set, InterruptInteraction starts the get-out, and canControl coming back marks its end. Tests
// wait for these flags with RunUntil rather than counting frames. The flags isInsideCar and
// isInsideTrigger are static, so they belong to no single passenger.
struct Car {
  GameObject* object;
  DoorInteraction* door;
  Transform* hinge;
};

class PassengerTest : public EngineTest {
 protected:
  PassengerTest() {
    // Gravity is a global setting, so the fixture sets it rather than rely on what it was before.
    Physics::gravity = {0, -9.81f, 0};
    auto* ground = GameObject::Create("Ground")->AddComponent<BoxCollider>();
    ground->size = {200, 1, 200};
    // The box is 1 high and centred at -0.5, which puts its top, the ground, at y 0.
    ground->transform()->SetPosition({0, -0.5f, 0});
    // Must come before AddPassenger, which instantiates the templates by name.
    Passengers::Register();
  }

  // A stopped box car, kinematic as the trip logic leaves it, with its origin on the ground.
  static Car AddCar(Vector3 position, float yaw = 0.f) {
    GameObject* car = GameObject::Create("Car");
    car->tag = "Player";
    car->transform()->SetPositionAndRotation(position, Quaternion::Euler(0, yaw, 0));
    car->AddComponent<Rigidbody>()->isKinematic = true;
    auto* body = car->AddComponent<BoxCollider>();
    body->size = {1.9f, 1.4f, 4.2f};
    body->center = {0, 0.9f, 0};
    Transform* hinge = GameObject::Create("Door", car->transform())->transform();
    // 0.95 is half the body's width of 1.9, so the hinge lies on the car's right side face.
    hinge->SetLocalPosition({0.95f, 0.5f, DoorLayout{}.door.z + 0.55f});
    return {car, DoorInteraction::AddTo(car->transform(), hinge), hinge};
  }

  // Built as the level builds it: at the origin, then its parent moved to the start marker.
  Character* AddPassenger(Vector3 position, float yaw = 0.f, int index = 0) {
    GameObject* made = Instantiate(Passengers::TemplateName(index), Vector3::zero, Quaternion::identity);
    Character* c = made->GetComponentInChildren<Character>();
    c->transform()->parent()->SetPositionAndRotation(position, Quaternion::Euler(0, yaw, 0));
    // The fixture follows one passenger at a time: adding another makes `interaction` point to the
    // new one.
    interaction = c->interaction;
    return c;
  }

  // Steps until done() holds or the time runs out; whether it held.
  bool RunUntil(const std::function<bool()>& done, float seconds) {
    // The condition is tested before each step, so one that already holds costs no frame, and once
    // more for the result. Conditions that also record something, such as a maximum, must
    // therefore bear being run twice on the same frame. Time is counted at 60 frames a second: 0.5
    // s allows 30 steps.
    for (int i = 0; i < static_cast<int>(seconds * 60.f) && !done(); ++i) Step();
    return done();
  }

  // The passenger's flags at each boarding step.
  struct Flags {
    const char* step;
    // The tables in the tests fill these by position, so a changed order here must be carried over
    // to every row.
    bool canControl, followPhysics, isGoingToInteraction, canGiveCommandStart, canGiveCommandInterrupt,
        isInteracting, calculateClosest, isInsideCar;
    const char* animatorState;
  };
  // Reads the passenger's own flags from `c`, but the interaction flags from the fixture, so `c`
  // must be the passenger added last.
  void Expect(const Flags& f, Character* c) const {
    EXPECT_EQ(c->canControl, f.canControl) << f.step;
    EXPECT_EQ(c->followPhysics, f.followPhysics) << f.step;
    EXPECT_EQ(interaction->isGoingToInteraction, f.isGoingToInteraction) << f.step;
    EXPECT_EQ(interaction->canGiveCommandStart, f.canGiveCommandStart) << f.step;
    EXPECT_EQ(interaction->canGiveCommandInterrupt, f.canGiveCommandInterrupt) << f.step;
    EXPECT_EQ(interaction->isInteracting, f.isInteracting) << f.step;
    EXPECT_EQ(interaction->calculateClosest, f.calculateClosest) << f.step;
    EXPECT_EQ(Character::isInsideCar, f.isInsideCar) << f.step;
    EXPECT_EQ(c->animator->currentState(), f.animatorState) << f.step;
  }
  // Turns 0 to 360 into -180 to 180, so a door at 350 degrees reads as -10 and counts as nearly
  // shut.
  static float Yaw(const Transform* t) {
    const float y = t->localEulerAngles().y;
    return y > 180 ? y - 360 : y;
  }
  // Look this up afresh whenever it is needed: each get-out moves the spot outwards.
  static Transform* Spot(const Car& car) { return car.door->startTrigger->transform(); }
  // The start spot, as the level would have it for a passenger already standing there.
  Character* AddPassengerOnTheSpot(const Car& car) {
    return AddPassenger(Spot(car)->position(), Spot(car)->eulerAngles().y);
  }
  // Runs the get-in through to seated.
  void BoardFromTheSpot(const Car& car, Character* c) {
    // The passenger needs some frames in the zone before closestInteractiveObject names the door
    // that the next line passes on.
    Step(30);
    c->StartGoToInteraction(interaction->closestInteractiveObject);
    ASSERT_TRUE(RunUntil([&] { return interaction->canGiveCommandInterrupt; }, 4.f));
    (void)car;
  }

  Ref<CharacterInteraction> interaction;
};

TEST_F(PassengerTest, WaitsWalksToTheDoorGetsInRidesAndGetsOut) {
  const Car car = AddCar({0, 0, 0});
  Character* c = AddPassenger({3.5f, 0, 1.5f}, 160.f);
  const Flags waiting{"waiting", true, true, false, true, false, false, true, false, "Idle"};
  const Flags walking{"walking to the door", false, true, true, false, false, true, false, false, "Walk"};
  const Flags gettingIn{"getting in", false, false, true, false, false, true, false, true, "GetIn"};
  const Flags seated{"seated", false, false, false, false, true, true, false, true, "Seated"};
  const Flags gettingOut{"getting out", false, false, false, false, true, true, false, true, "GetOut"};
  // Differs from "waiting" in two flags: canGiveCommandInterrupt and isInsideCar stay set after
  // the ride. Neither alone tells that someone is seated.
  const Flags free{"free", true, true, false, true, true, false, true, true, "Idle"};

  Step(30);
  Expect(waiting, c);
  EXPECT_TRUE(CharacterInteraction::isInsideTrigger);
  EXPECT_EQ(interaction->closestInteractiveObject.get(), car.door);
  const Vector3 start = c->transform()->position();
  EXPECT_NEAR(start.x, 3.5f, 0.02f) << "waits where it was put";

  c->StartGoToInteraction(interaction->closestInteractiveObject);
  EXPECT_EQ(car.door->characterInteraction(), interaction.get());
  Step(40);  // turned round from facing away and on its way
  Expect(walking, c);
  EXPECT_LT(Vector3::Distance(c->transform()->position(), Spot(car)->position()),
            Vector3::Distance(start, Spot(car)->position()) - 0.2f);

  // isInsideCar turns true as the get-in begins, not when the passenger is seated.
  ASSERT_TRUE(RunUntil([] { return Character::isInsideCar; }, 5.f)) << "reaches the door";
  Expect(gettingIn, c);
  // Being a child of the spot, which moves with the car, is what later carries the passenger
  // along.
  EXPECT_EQ(c->transform()->parent(), Spot(car));
  EXPECT_TRUE(c->transform()->position() == Spot(car)->position()) << "snapped onto the start spot";
  // A kinematic body with a trigger collider neither falls nor is pushed away by the car's box
  // while boarding.
  EXPECT_TRUE(c->GetComponent<Rigidbody>()->isKinematic);
  EXPECT_TRUE(c->GetComponent<Collider>()->isTrigger);
  EXPECT_TRUE(car.door->frontLeftDoor->IsPlaying(DoorInteraction::kDoorIn));

  ASSERT_TRUE(RunUntil([&] { return interaction->canGiveCommandInterrupt; }, 3.f));
  Step(10);
  Expect(seated, c);
  EXPECT_TRUE(c->animator->transform()->position() == Spot(car)->position()) << "the model sits on the spot";

  c->InterruptInteraction();
  Step();
  Expect(gettingOut, c);
  EXPECT_TRUE(car.door->frontLeftDoor->IsPlaying(DoorInteraction::kDoorOut));

  ASSERT_TRUE(RunUntil([&] { return c->canControl; }, 5.f));
  Step(20);
  Expect(free, c);
  EXPECT_FALSE(c->transform()->IsChildOf(*car.object->transform()));
  EXPECT_FALSE(c->animator->transform()->IsChildOf(*car.object->transform()));
  EXPECT_FALSE(c->GetComponent<Rigidbody>()->isKinematic);
  EXPECT_FALSE(c->GetComponent<Collider>()->isTrigger);
  // Measured in the car's own space, where x is the distance to its right whichever way it faces.
  const Vector3 out = car.object->transform()->InverseTransformPoint(c->transform()->position());
  EXPECT_GT(out.x, 0.95f + 2.f) << "walked a few steps away from the car's side";
  // A dot product above 0.9 allows about 26 degrees off straight away from the car; the 0.999
  // below allows under 3 degrees of lean.
  EXPECT_GT(Vector3::Dot(c->transform()->forward(), car.object->transform()->right()), 0.9f) << "facing away";
  EXPECT_GT(Vector3::Dot(c->transform()->up(), Vector3::up), 0.999f);
}

TEST_F(PassengerTest, StandingInTheStartTriggerItSnapsAndGetsInAtOnce) {
  const Car car = AddCar({0, 0, 0});
  Character* c = AddPassengerOnTheSpot(car);
  Step(30);
  const Vector3 before = c->transform()->position();
  c->StartGoToInteraction(interaction->closestInteractiveObject);
  float wandered = 0.f;
  const bool boarded = RunUntil(
      [&] {
        // Keeps the largest distance seen on any frame, so a step away and back would show too.
        wandered = std::max(wandered, Vector3::Distance(c->transform()->position(), before));
        return Character::isInsideCar;
      },
      3.f / 60.f);
  EXPECT_TRUE(boarded) << "within a few frames";
  EXPECT_LT(wandered, 0.05f) << "no walking";
  Step();
  EXPECT_TRUE(c->animator->IsInState("GetIn"));
}

TEST_F(PassengerTest, NearerOfTwoDoorZonesIsChosenAndLeavingEitherClearsInside) {
  struct Case {
    float z;     // where the passenger waits, between the two cars' doors
    int nearer;  // 0: the car at z 0, 1: the car at z 5.5
  };
  // The doors are 5.5 apart, and the choice must change somewhere between z 2.0 and 3.4.
  for (const Case& k : {Case{2.0f, 0}, Case{3.4f, 1}}) {
    for (int leaving = 0; leaving < 2; ++leaving) {
      SCOPED_TRACE("waiting at z " + std::to_string(k.z) + ", car " + std::to_string(leaving) + " leaves");
      Car cars[2] = {AddCar({0, 0, 0}), AddCar({0, 0, 5.5f})};
      Character* c = AddPassenger({3.f, 0, k.z});
      Step(10);
      ASSERT_EQ(interaction->availableInteractiveObjects.size(), 2u);
      EXPECT_TRUE(CharacterInteraction::isInsideTrigger);
      EXPECT_EQ(interaction->closestInteractiveObject.get(), cars[k.nearer].door);

      cars[leaving].object->transform()->SetPosition({60, 0, 0});
      Step(3);
      // Leaving one zone clears the flag whatever zones remain, so it does not mean that no door
      // is in reach; closestInteractiveObject still names the other one.
      EXPECT_FALSE(CharacterInteraction::isInsideTrigger) << "cleared though the other zone still holds it";
      EXPECT_EQ(interaction->closestInteractiveObject.get(), cars[1 - leaving].door);

      // All four rounds run in one engine, so cars and passenger go at once; a zone left behind
      // would be counted in the next round.
      for (Car& car : cars) Object::DestroyImmediate(car.object);
      Object::DestroyImmediate(c->transform()->parent()->gameObject());
      Step();
    }
  }
}

TEST_F(PassengerTest, GetOutCommandDuringTheGetInIsIgnored) {
  const Car car = AddCar({0, 0, 0});
  Character* c = AddPassengerOnTheSpot(car);
  Step(30);
  // A get-out moves the spot outwards as soon as it is accepted, so an unchanged x shows that the
  // command was refused.
  const float x = Spot(car)->localPosition().x;
  c->StartGoToInteraction(interaction->closestInteractiveObject);
  ASSERT_TRUE(RunUntil([] { return Character::isInsideCar; }, 1.f));
  Step(30);
  ASSERT_TRUE(c->animator->IsInState("GetIn"));
  c->InterruptInteraction();
  interaction->InterruptInteraction();  // even told directly
  Step();
  EXPECT_FLOAT_EQ(Spot(car)->localPosition().x, x);
  EXPECT_TRUE(car.door->frontLeftDoor->IsPlaying(DoorInteraction::kDoorIn));
  // A trigger left set would wait in the animator and get the passenger out on reaching Seated;
  // the extra second at the end checks for that.
  EXPECT_FALSE(c->animator->GetTrigger(DoorInteraction::kGetOutTrigger));
  ASSERT_TRUE(RunUntil([&] { return c->animator->IsInState("Seated"); }, 3.f));
  Step(60);
  EXPECT_TRUE(c->animator->IsInState("Seated")) << "no get-out was left waiting";
}

TEST_F(PassengerTest, EachGetOutMovesTheStartSpotAFurtherHalfMetreOut) {
  const Car car = AddCar({0, 0, 0});
  Character* c = AddPassengerOnTheSpot(car);
  const float x0 = Spot(car)->localPosition().x;
  for (int trip = 1; trip <= 2; ++trip) {
    SCOPED_TRACE("trip " + std::to_string(trip));
    Step(30);
    ASSERT_EQ(interaction->closestInteractiveObject.get(), car.door);
    c->StartGoToInteraction(interaction->closestInteractiveObject);
    // Longer than the other waits, because the second trip starts a few steps from the car and
    // includes the walk back.
    ASSERT_TRUE(RunUntil([&] { return interaction->canGiveCommandInterrupt; }, 8.f));
    Step(10);
    c->InterruptInteraction();
    // Checked without a step, as the move happens inside the call. The shifts add up: 0.5 after
    // the first trip, 1.0 after the second.
    EXPECT_NEAR(Spot(car)->localPosition().x, x0 + 0.5f * trip, 1e-5f);
    ASSERT_TRUE(RunUntil([&] { return c->canControl; }, 5.f));
  }
}

TEST_F(PassengerTest, DoorOpensAndClosesWhileThePassengerGetsIn) {
  const Car car = AddCar({0, 0, 0});
  Character* c = AddPassengerOnTheSpot(car);
  Step(30);
  c->StartGoToInteraction(interaction->closestInteractiveObject);
  float widest = 0.f;
  ASSERT_TRUE(RunUntil(
      [&] {
        // Sampled on every frame because the door is shut again when the wait ends; the absolute
        // value accepts either swing direction.
        widest = std::max(widest, std::fabs(Yaw(car.hinge)));
        return interaction->canGiveCommandInterrupt;
      },
      4.f));
  EXPECT_GT(widest, 60.f);
  EXPECT_NEAR(Yaw(car.hinge), 0.f, 0.5f) << "shut again by the end of the get-in";
}

TEST_F(PassengerTest, RidesWithTheMovingCarAndGetsOutWhereItStops) {
  const Car car = AddCar({0, 0, 0});
  Character* c = AddPassengerOnTheSpot(car);
  BoardFromTheSpot(car, c);
  Transform* carT = car.object->transform();
  Transform* head = c->animator->transform()->Find("Hips/Spine/Neck/Head");
  ASSERT_NE(head, nullptr);
  // Both points are kept in car space, where a passenger that rides along properly does not move
  // however the car drives.
  const Vector3 rootLocal = carT->InverseTransformPoint(c->transform()->position());
  const Vector3 headLocal = carT->InverseTransformPoint(head->position());

  for (int i = 0; i < 120; ++i) {  // 24 m ahead while turning a quarter round
    carT->SetPositionAndRotation(carT->position() + carT->forward() * 0.2f,
                                 Quaternion::Euler(0, carT->eulerAngles().y + 0.75f, 0));
    Step();
    ASSERT_TRUE(carT->InverseTransformPoint(c->transform()->position()) == rootLocal) << "frame " << i;
    // The head gets 5 cm of play, since the seated animation may move it, while the root above
    // must keep its place.
    ASSERT_LT(Vector3::Distance(carT->InverseTransformPoint(head->position()), headLocal), 0.05f) << "frame " << i;
  }
  // 24 m along a quarter circle means a radius of about 15.3 m and about 21.6 m in a straight line
  // from the start.
  EXPECT_GT(carT->position().magnitude(), 15.f);

  c->InterruptInteraction();
  ASSERT_TRUE(RunUntil([&] { return c->canControl; }, 5.f));
  const Vector3 out = carT->InverseTransformPoint(c->transform()->position());
  EXPECT_GT(out.x, 2.f) << "out on the car's kerb side where it stopped";
  EXPECT_LT(std::abs(out.z - DoorLayout{}.door.z), 1.f);
}

TEST_F(PassengerTest, HitAnimationPlaysOnceAndKnocksThePassengerDown) {
  AddCar({0, 0, 0});
  Character* c = AddPassenger({3.f, 0, 1.f});
  bool hit = false;
  // Puts the test's own flag in place of the level manager's, so no level is needed here.
  interaction->levelReportsHit = [&] { return hit; };
  Step(10);
  hit = true;
  Step();
  // playOnce is used up by the first hit, which is why the later reports in the loop change
  // nothing.
  EXPECT_FALSE(interaction->playOnce);
  EXPECT_TRUE(c->animator->IsInState("Hit"));
  Transform* hips = c->animator->transform()->Find("Hips");
  for (int i = 0; i < 120; ++i) {
    // On for ten frames and off for ten, six times over, so a passenger reacting to each new
    // report would be caught.
    hit = i % 20 < 10;  // reported again and again
    Step();
    ASSERT_FALSE(c->animator->GetTrigger(Character::kHit)) << "fired once only, frame " << i;
  }
  EXPECT_TRUE(c->animator->IsInState("Hit"));
  // The time runs on past 1 when the clip ends. A restart at the last report, 20 frames before the
  // end of the loop, would have set it back.
  EXPECT_GT(c->animator->normalizedTime(), 1.5f) << "played once, not restarted";
  EXPECT_LT(hips->position().y, 0.3f) << "lying on the ground";
}

TEST_F(PassengerTest, LevelManagersHitFlagIsWhatItWatchesByDefault) {
  // levelReportsHit is left as it is here, so the hit has to come from the manager's own flag.
  auto* level = GameObject::Create("Level")->AddComponent<GameManager>();  // an empty level: only its flag counts
  Character* c = AddPassenger({3.f, 0, 1.f});
  Step(5);
  EXPECT_TRUE(c->animator->IsInState("Idle"));
  level->hitCharacter = true;
  Step();
  EXPECT_TRUE(c->animator->IsInState("Hit"));
}

TEST_F(PassengerTest, BlendReachesTheTargetExactlyAndStartsFast) {
  // Added only for its interaction component, which runs the blend; the model and target are plain
  // objects.
  AddPassenger({3.f, 0, 1.f});
  GameObject* model = GameObject::Create("Model");
  model->transform()->SetPosition({1, 0, 0});
  GameObject* target = GameObject::Create("Target");
  target->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
  Step();
  interaction->StartCoroutine(interaction->LerpCharacterLocation(model, target, 0.5f));
  // Starting the coroutine already runs its first step, so four frames make five. A straight line
  // would then be at 1 - 5/30, about 0.83, well above the 0.7 allowed.
  Step(4);  // five steps of the thirty
  EXPECT_LT(model->transform()->position().x, 0.7f) << "faster than a straight line at first";
  EXPECT_GT(model->transform()->position().x, 0.4f);
  // Goes a little past the thirty steps, so the blend has ended and must sit on the target, not
  // just near it.
  Step(27);
  EXPECT_NEAR(model->transform()->position().x, 0.f, 1e-6f);
  EXPECT_TRUE(model->transform()->rotation() == target->transform()->rotation());
}

}  // namespace
}  // namespace Tarvello
