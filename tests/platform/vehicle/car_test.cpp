/*
 * Tests the car from the mapping of its input up to physics, lights and sound. The first test
 * calls CarInput::Map directly; the others start from the fixture's car, already settled on its
 * springs. The driving tests write input values, which stay in force until they are changed, run
 * frames with Step or Drive, and then read the controller, the body or the wheels. A script given
 * to Drive returns true to go on, so it mostly states when to stop, with the seconds as the upper
 * limit.
 */
#include "drive_fixture.h"

namespace {

// The rows fix an order of precedence: reverse gas above 0.1 wins, then forward gas above 0.1, and
// only then does the brake count. Forward gas becomes brake while the car rolls backwards: 0.6 at
// -2 m/s gives throttle 0 and brake 0.6, while at -0.1 m/s full gas already gives throttle 1.
TEST(CarInputMap, FollowsTheMappingTheDrivingControlsRelyOn) {
  struct Case {
    const char* what;
    float forwardGas, reverseGas, brake, speed;
    float throttle, brakeOut;
  } cases[] = {
      {"reverse gas drives backwards", 0, 1, 0, 0, -1, 0},
      {"reverse gas wins over forward gas and brake", 1, 0.7f, 1, 3, -0.7f, 0},
      {"reverse gas at 0.1 is not above 0.1", 0, 0.1f, 0.5f, 0, 0, 0.5f},
      {"forward gas drives forwards", 1, 0, 0, 0, 1, 0},
      {"forward gas ignores the brake", 1, 0, 1, 5, 1, 0},
      {"at -0.1 m/s the gas already drives", 1, 0, 0, -0.1f, 1, 0},
      {"rolling backwards the gas brakes", 1, 0, 0, -2, 0, 1},
      {"with its own value", 0.6f, 0, 0, -2, 0, 0.6f},
      {"forward gas at 0.1 is not above 0.1", 0.1f, 0, 1, 4, 0, 1},
      {"no gas: the brake value brakes", 0, 0, 0.4f, 8, 0, 0.4f},
      {"nothing pressed", 0, 0, 0, 8, 0, 0},
  };
  CarInput input;
  for (const Case& c : cases) {
    input.forwardGas = c.forwardGas;
    input.reverseGas = c.reverseGas;
    input.brake = c.brake;
    input.steering = 1.7f;  // tilt is not clamped: handed on as it is
    // Held in each row, to show that the handbrake passes through whichever pedal wins.
    input.handbrake = 1;
    const CarCommand out = input.Map(c.speed);
    EXPECT_FLOAT_EQ(out.throttle, c.throttle) << c.what;
    EXPECT_FLOAT_EQ(out.brake, c.brakeOut) << c.what;
    EXPECT_FLOAT_EQ(out.steer, 1.7f) << c.what;
    EXPECT_FLOAT_EQ(out.handbrake, 1.f) << c.what;
  }
}

TEST_F(DriveTest, ForwardGasFirstBrakesACarRollingBackwards) {
  input->reverseGas = 1;
  // Stops at the first frame at or below -15 km/h, about -4.2 m/s, which leaves several frames of
  // backward rolling to watch.
  Drive(3, [&](float) { return controller->speedKmh() > -15; });
  input->reverseGas = 0;
  input->forwardGas = 1;
  float last = controller->speed();
  bool braked = false, decelerated = true;
  Drive(5, [&](float) {
    if (controller->speed() < -0.1f) {
      // One frame of full brake without throttle is enough to set this flag, whereas the next one
      // must hold in each frame. Speed is negative here, so slowing down means a rising value, say
      // from -4.0 to -3.9; the 1e-3 allows for jitter.
      braked |= controller->brakeInput == 1.f && controller->throttleInput == 0.f;
      decelerated &= controller->speed() >= last - 1e-3f;
    }
    last = controller->speed();
    return controller->speed() < -0.1f;
  });
  EXPECT_TRUE(braked);
  EXPECT_TRUE(decelerated);
  // Half a second for the pedal to change over from brake to throttle and for the car to pull
  // away.
  Step(30);
  EXPECT_EQ(controller->brakeInput, 0.f);
  EXPECT_EQ(controller->throttleInput, 1.f);
  EXPECT_GT(controller->speed(), 0.5f) << "then it drives forwards";
}

TEST_F(DriveTest, BrakeActsOnlyWhileNoGasIsPressed) {
  input->forwardGas = 1;
  Drive(10, [&](float) { return controller->speedKmh() < 30; });
  input->brake = 1;
  // Serves both halves of the test: with gas and brake held the speed must rise above it, and once
  // the gas is released it must fall at least 5 km/h below it, which also uses up what was gained
  // in between.
  const float before = controller->speedKmh();
  Step(30);
  EXPECT_EQ(controller->brakeInput, 0.f);
  EXPECT_GT(controller->speedKmh(), before) << "the held gas keeps pulling";
  input->forwardGas = 0;
  Step(30);
  EXPECT_EQ(controller->brakeInput, 1.f);
  EXPECT_LT(controller->speedKmh(), before - 5.f);
}

TEST_F(DriveTest, ResetSetsTheCarUprightWhereItStandsHeadingKept) {
  // Rolled onto its side, nose up, drifting.
  car->transform()->SetPositionAndRotation({10, 1, 20}, Quaternion::Euler(-40, 30, 80));
  body->SetVelocity({3, 1, 2});
  body->SetAngularVelocity({1, 2, 3});
  Step(1);
  // Read after the step, which has already moved the drifting body; the reset is measured from
  // here and lifts the car by half a metre.
  const Vector3 at = body->position();
  controller->ResetCar();
  EXPECT_TRUE(Vector3::Distance(body->position(), at + Vector3{0, 0.5f, 0}) < 1e-4f);
  // Of the Euler angles (-40, 30, 80) only the yaw of 30 survives; pitch and roll are dropped.
  EXPECT_LT(Quaternion::Angle(body->rotation(), Quaternion::Euler(0, 30, 0)), 0.01f);
  EXPECT_LT(Quaternion::Angle(car->transform()->rotation(), Quaternion::Euler(0, 30, 0)), 0.01f) << "shown at once";
  EXPECT_EQ(body->velocity(), Vector3::zero);
  EXPECT_EQ(body->angularVelocity(), Vector3::zero);
  // One and a half seconds to drop the half metre and come to rest on the springs.
  Step(90);
  EXPECT_EQ(WheelsOnGround(), 4);
  EXPECT_NEAR(Heading(), 30.f, 0.5f);
  EXPECT_LT(Vector3::Distance(body->position(), {at.x, 0, at.z}), 0.1f) << "lands where it stood";
}

TEST_F(DriveTest, WheelListRunsFrontLeftToRearRightAndTheVisualsSteerAndSpin) {
  ASSERT_EQ(controller->wheels.size(), 4u);
  // Expected side of each wheel in the car's own space, x to the right and z to the front. The
  // product with the sign is positive only on the right side: wheel 1 must have both x and z above
  // zero, wheel 2 both below.
  const Vector3 signs[] = {{-1, 0, 1}, {1, 0, 1}, {-1, 0, -1}, {1, 0, -1}};
  for (int i = 0; i < 4; ++i) {
    const CarWheel& w = controller->wheels[i];
    ASSERT_NE(w.collider, nullptr);
    ASSERT_NE(w.visual, nullptr);
    const Vector3 local = car->transform()->InverseTransformPoint(w.collider->transform()->position());
    EXPECT_GT(local.x * signs[i].x, 0) << i;
    EXPECT_GT(local.z * signs[i].z, 0) << i;
    EXPECT_EQ(w.steer, i < 2);
    // The visual sits at the wheel's centre: a radius above the ground.
    EXPECT_NEAR(w.visual->position().y, w.collider->radius, 0.02f) << i;
  }
  input->steering = 1;
  Step(30);
  EXPECT_NEAR(controller->wheels[0].collider->steerAngle, controller->maxSteerAngle, 0.01f) << "full lock at rest";
  // Taking the car's rotation out leaves the wheel's own turn. The axle direction is measured
  // because spinning does not move it: turned right by an angle a, it becomes (cos a, 0, -sin a),
  // so z below -0.5 means more than 30 degrees.
  const Quaternion localTurn =
      Quaternion::Inverse(car->transform()->rotation()) * controller->wheels[1].visual->rotation();
  EXPECT_NEAR((localTurn * Vector3::right).x, std::cos(controller->maxSteerAngle * Mathf::Deg2Rad), 0.01f);
  EXPECT_LT((localTurn * Vector3::right).z, -0.5f) << "turned to the right";
  EXPECT_EQ(controller->wheels[2].collider->steerAngle, 0.f);

  input->steering = 0;
  input->forwardGas = 1;
  // Spin turns the up vector and leaves the axle alone, and this rear wheel does not steer, so a
  // change of up can only come from rolling.
  const Vector3 upBefore = controller->wheels[2].visual->up();
  Step(20);
  EXPECT_GT(controller->wheels[2].collider->rpm, 10.f);
  EXPECT_GT(Vector3::Angle(upBefore, controller->wheels[2].visual->up()), 5.f) << "spins";
}

TEST_F(DriveTest, RayAndSphereTestsLookPastTheCar) {
  auto* wall = GameObject::Create("Wall");
  wall->transform()->SetPosition({0, 1, -10});
  wall->AddComponent<BoxCollider>()->size = {10, 4, 1};  // front face at z = -9.5
  // From in front of the car, through it, to behind the wall.
  const Vector3 from{0, 1, 6}, to{0, 1, -20};
  RaycastHit plain;
  ASSERT_TRUE(Physics::Raycast(from, to - from, 30, &plain));
  EXPECT_EQ(plain.rigidbody(), body) << "a plain ray stops at the car";
  const Vector3 hit = controller->RaycastIgnoringCar(from, to, Physics::DefaultRaycastLayers);
  EXPECT_NEAR(hit.z, -9.5f, 1e-3f);
  // The end point lies before the wall, so only the car is in the way and the end point itself
  // comes back.
  EXPECT_EQ(controller->RaycastIgnoringCar(from, {0, 1, -5}, Physics::DefaultRaycastLayers), (Vector3{0, 1, -5}));
  EXPECT_EQ(controller->RaycastIgnoringCar(from, to, ~1), to) << "the wall's layer masked out";

  // The distance is how far the sphere's centre travels: from z = 6 to the face at -9.5 is 15.5,
  // less the radius of 0.5 makes 15.
  EXPECT_NEAR(controller->SphereCastIgnoringCar(from, {0, 0, -1}, 0.5f, 30, Physics::DefaultRaycastLayers),
              6.f + 9.5f - 0.5f, 1e-3f);
  // The wall is 15 away and out of reach, so the result is the full range of 8 and not the
  // distance to the car.
  EXPECT_EQ(controller->SphereCastIgnoringCar(from, {0, 0, -1}, 0.5f, 8, Physics::DefaultRaycastLayers), 8.f);
}

TEST_F(DriveTest, CollisionWithATrafficCarCarriesItsTag) {
  // The zone further down records the tag of the collider that enters it, so the car's colliders
  // need the tag before the drive.
  TagCarColliders(car, "Player");
  auto* traffic = GameObject::Create("Traffic");
  traffic->tag = "TrafficCar";
  traffic->transform()->SetPosition({0, 0.8f, 15});
  traffic->AddComponent<BoxCollider>()->size = {1.8f, 1.4f, 4};
  traffic->AddComponent<Rigidbody>()->mass = 1000;
  struct Crash : Component {
    std::vector<std::string> tags;
    // The collision names the other party: the recorder sits on the car and logs the tag of what
    // was struck.
    void OnCollisionEnter(const Collision& c) override { tags.push_back(c.gameObject()->tag); }
  };
  auto* crash = car->AddComponent<Crash>();
  struct Zone : Component {
    std::vector<std::string> tags;
    void OnTriggerEnter(Collider* c) override { tags.push_back(c->gameObject()->tag); }
  };
  // The zone stands at z = 8, between the start and the traffic car at 15, so the car passes
  // through it before the crash.
  auto* finish = GameObject::Create("Finish");
  finish->transform()->SetPosition({0, 1, 8});
  finish->AddComponent<BoxCollider>()->isTrigger = true;
  auto* zone = finish->AddComponent<Zone>();
  input->forwardGas = 1;
  Drive(5, [&](float) { return crash->tags.empty(); });
  // Comparing whole lists also catches a second report of the same crash or of the same entry.
  EXPECT_EQ(crash->tags, (std::vector<std::string>{"TrafficCar"}));
  EXPECT_EQ(zone->tags, (std::vector<std::string>{"Player"}));
  EXPECT_GT(traffic->GetComponent<Rigidbody>()->velocity().z, 1.f) << "pushed for real";
}

TEST_F(DriveTest, BuiltCarCarriesWhatTheGameLooksFor) {
  EXPECT_EQ(Object::FindObjectsOfType<CarController>().size(), 1u);
  EXPECT_EQ(Object::FindObjectOfType<CarInput>(), input);
  auto* effects = car->GetComponent<CarEffects>();
  auto* view = car->GetComponent<CarView>();
  auto* audio = car->GetComponent<CarAudio>();
  ASSERT_TRUE(effects && view && audio);
  ASSERT_TRUE(effects->brakeLightObject && effects->reverseLightObject);
  EXPECT_FALSE(effects->brakeLightObject->activeInHierarchy());
  // Both lights are objects switched on and off, and activeInHierarchy also needs their parents to
  // be active.
  effects->SetBrakeLight(true);
  effects->SetReverseLight(true);
  EXPECT_TRUE(effects->brakeLightObject->activeInHierarchy());
  EXPECT_TRUE(effects->reverseLightObject->activeInHierarchy());
  ASSERT_TRUE(view->lookAtPoint && view->driverViewPoint && view->frontViewPoint);
  EXPECT_TRUE(view->lookAtPoint->IsChildOf(*car->transform()));
  EXPECT_GT(view->viewDistance, 3.f);
  EXPECT_GT(view->frontViewPoint->localPosition().z, view->driverViewPoint->localPosition().z);
  EXPECT_TRUE(audio->engineSource && audio->hornSource);
}

TEST_F(DriveTest, EngineSoundFollowsSpeedAndTheHornRestarts) {
  auto* audio = car->GetComponent<CarAudio>();
  Step(1);
  EXPECT_NEAR(audio->enginePitch(), audio->idlePitch, 0.01f);
  input->forwardGas = 1;
  Drive(10, [&](float) { return controller->speedKmh() < 50; });
  // At 50 km/h the pitch should be halfway between idle and top; an idle of 1 and a top of 2 would
  // give 1.5.
  EXPECT_NEAR(audio->enginePitch(), Mathf::Lerp(audio->idlePitch, audio->topPitch, 0.5f), 0.05f);
  EXPECT_FLOAT_EQ(audio->engineSource->pitch, audio->enginePitch());
  EXPECT_FLOAT_EQ(audio->engineVolume(), audio->fullVolume) << "full throttle";

  audio->hornClip = AudioClip::Load("sounds/tone.ogg");
  ASSERT_TRUE(audio->hornClip);
  // The skip comes after the pitch, volume and clip checks, so those still count on a machine
  // without a sound device.
  if (!Audio::IsOpen()) GTEST_SKIP() << "no audio device, not even the dummy one";
  EXPECT_FALSE(audio->IsHornPlaying());
  audio->PlayHorn();
  EXPECT_TRUE(audio->IsHornPlaying());
  audio->StopHorn();
  EXPECT_FALSE(audio->IsHornPlaying());
  // Playing again after a stop shows that stopping does not use up the source.
  audio->PlayHorn();
  EXPECT_TRUE(audio->IsHornPlaying());
}

}  // namespace
