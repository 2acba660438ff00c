// Scripted test drives of the standard city car on flat ground. The figures are printed; the
// checks are behaviour with tolerances, not timings of this machine.
#include "drive_fixture.h"

namespace {

// Prints one measurement and also records it as a property of the running test, which the test
// framework writes into its XML report. It checks nothing itself.
void Figure(const char* what, float value, const char* unit) {
  std::printf("[ figure   ] %-40s %7.2f %s\n", what, value, unit);
  ::testing::Test::RecordProperty(what, std::to_string(value));
}

TEST_F(DriveTest, ReachesFiftyInAboutFourSecondsAndTopsOutNearOneHundred) {
  ASSERT_EQ(WheelsOnGround(), 4);
  EXPECT_NEAR(body->position().y, 0.f, 0.05f) << "the car stands on its wheels at the ground";
  input->forwardGas = 1;
  int minWheels = 4;
  // Drive returns the time that passed, so the result is the acceleration time itself. A car that
  // never got to 50 would return about 20 and fail the tolerance below.
  const float toFifty = Drive(20, [&](float) {
    minWheels = std::min(minWheels, WheelsOnGround());
    return controller->speedKmh() < 50;
  });
  float top = 0;
  // Goes on from 50 km/h with the gas still down; the script never ends the run, so the full 40
  // seconds are there to reach top speed.
  Drive(40, [&](float) {
    top = std::max(top, controller->speedKmh());
    minWheels = std::min(minWheels, WheelsOnGround());
    return true;
  });
  Figure("0 to 50 km/h", toFifty, "s");
  Figure("top speed", top, "km/h");
  EXPECT_NEAR(toFifty, 4.f, 0.6f);
  EXPECT_NEAR(top, 100.f, 5.f);
  EXPECT_EQ(minWheels, 4);
  EXPECT_LT(std::fabs(Heading()), 0.5f) << "runs straight";
}

TEST_F(DriveTest, BrakesFromFiftyToAStopInUnderTwoSeconds) {
  input->forwardGas = 1;
  Drive(20, [&](float) { return controller->speedKmh() < 50; });
  input->forwardGas = 0;
  input->brake = 1;
  const Vector3 start = body->position();
  // 50 km/h is 13.9 m/s, so a stop in one to two seconds means a mean deceleration between about 7
  // and 14 m/s².
  const float time = Drive(10, [&](float) { return controller->speedKmh() > 0.5f; });
  Figure("50 to 0 km/h with the brake", time, "s");
  Figure("braking distance", (body->position() - start).magnitude(), "m");
  EXPECT_LT(time, 2.f);
  EXPECT_GT(time, 1.f) << "no wall-like stop either";
  EXPECT_LT(std::fabs(Heading()), 1.f);
  EXPECT_GE(controller->brakeInput, 0.1f) << "what the brake lamps read";
}

TEST_F(DriveTest, TurnsIntoACrossStreetAtThirtyWithoutSpinning) {
  for (float side : {1.f, -1.f}) {
    // The reset clears the speeds but keeps place and heading, so the car still has to be moved to
    // the origin and left to settle. Without this the left turn would start from the end of the
    // right one.
    controller->ResetCar();
    car->transform()->SetPositionAndRotation(Vector3::zero, Quaternion::identity);
    Settle();
    Drive(10, [&](float) {
      Cruise(30);
      return controller->speedKmh() < 29.5f;
    });
    // Two more seconds at the target let the speed level out before the turn begins.
    Drive(2, [&](float) {
      Cruise(30);
      return true;
    });
    // Aim at the cross street: full lock until close, then ease off.
    float maxYawRate = 0, furthest = 0, maxSlip = 0;
    const float time = Drive(6, [&](float) {
      Cruise(30);
      // Multiplying by side mirrors the left turn onto the right one, so a single error and one
      // set of limits serve both. Steering stays at full lock while more than 15 degrees remain;
      // at 7.5 degrees it is half lock towards that side.
      const float error = 90.f - side * Heading();
      input->steering = side * Mathf::Clamp(error / 15.f, -1.f, 1.f);
      maxYawRate = std::max(maxYawRate, std::fabs(YawRate()));
      furthest = std::max(furthest, side * Heading());
      maxSlip = std::max(maxSlip, std::fabs(controller->wheels[2].collider->hit.sidewaysSlip));
      // The turn counts as done only when the heading is within a degree and the car has almost
      // stopped rotating. The heading alone would also end the run while the car swings through 90
      // degrees.
      return error > 1.f || std::fabs(YawRate()) > 2.f;
    });
    if (side > 0) {
      Figure("90 degree turn at 30 km/h", time, "s");
      Figure("largest yaw rate in the turn", maxYawRate, "deg/s");
      Figure("largest rear slip in the turn", maxSlip, "m/s");
    }
    EXPECT_NEAR(side * Heading(), 90.f, 3.f) << side;
    EXPECT_LT(furthest, 95.f) << "no overshoot: the tail did not come round";
    EXPECT_LT(maxYawRate, 80.f);
    EXPECT_GT(maxYawRate, 30.f) << "a real turn, not a drift";
    EXPECT_LT(maxSlip, 1.f);
    EXPECT_NEAR(controller->speedKmh(), 30.f, 3.f);
    EXPECT_EQ(WheelsOnGround(), 4);
    input->steering = 0;
  }
}

TEST_F(DriveTest, HandbrakeLetsTheRearSlideAndTheCarYaw) {
  float yaw[2], slip[2];
  // The first pass runs without the handbrake and the second with it; the pass number is both the
  // input value and the index of the results.
  for (int handbrake = 0; handbrake < 2; ++handbrake) {
    controller->ResetCar();
    car->transform()->SetPositionAndRotation(Vector3::zero, Quaternion::identity);
    Settle();
    input->forwardGas = 1;
    Drive(10, [&](float) { return controller->speedKmh() < 50; });
    input->forwardGas = 0;
    input->steering = 0.5f;
    input->handbrake = static_cast<float>(handbrake);
    const float start = Heading();
    slip[handbrake] = 0;
    Drive(1.f, [&](float) {
      for (int rear : {2, 3})
        slip[handbrake] = std::max(slip[handbrake], std::fabs(controller->wheels[rear].collider->hit.sidewaysSlip));
      return true;
    });
    // Takes the shorter way round: from 170 to -170 degrees is 20, where plain subtraction would
    // give -340.
    yaw[handbrake] = Mathf::DeltaAngle(start, Heading());
    EXPECT_EQ(WheelsOnGround(), 4) << "slides, does not roll over";
    // Cleared so that the next pass accelerates straight ahead.
    input->steering = input->handbrake = 0;
  }
  Figure("yaw in 1 s at 50 km/h, half lock", yaw[0], "deg");
  Figure("the same with the handbrake", yaw[1], "deg");
  Figure("rear slip with the handbrake", slip[1], "m/s");
  EXPECT_GT(yaw[1], 1.5f * yaw[0]);
  EXPECT_GT(slip[1], 2.f);
  EXPECT_LT(slip[0], 0.5f);
}

TEST_F(DriveTest, TriggerVolumesDoNotCatchTheWheelRays) {
  // A flat pad on the road, under the wheels' rays, and a tall zone the car starts inside.
  struct Seen : Component {
    int enters = 0;
    void OnTriggerEnter(Collider*) override { ++enters; }
  };
  std::vector<Seen*> seen;
  // Each pair is centre height and full height: the pad spans 0 to 0.4 m, the zone 0 to 8 m. In z
  // both run from -50 to 150, so the car starts inside and is still inside when it reaches 50
  // km/h.
  for (auto [y, height] : {std::pair{0.2f, 0.4f}, std::pair{4.f, 8.f}}) {
    auto* zone = GameObject::Create("Zone");
    zone->transform()->SetPosition({0, y, 50});
    auto* box = zone->AddComponent<BoxCollider>();
    box->size = {30, height, 200};
    box->isTrigger = true;
    seen.push_back(zone->AddComponent<Seen>());
  }
  Settle();
  input->forwardGas = 1;
  int minWheels = 4;
  float highest = 0;
  bool onGround = true;
  const float toFifty = Drive(20, [&](float) {
    minWheels = std::min(minWheels, WheelsOnGround());
    highest = std::max(highest, body->position().y);
    // Being grounded is not enough here, as a wheel resting on the pad would be grounded too; the
    // collider that was hit has to be the ground's.
    for (const CarWheel& w : controller->wheels)
      onGround &= w.collider->hit.collider == ground->GetComponent<Collider>();
    return controller->speedKmh() < 50;
  });
  EXPECT_EQ(minWheels, 4);
  EXPECT_TRUE(onGround) << "every wheel stands on the ground, not on a trigger";
  EXPECT_LT(highest, 0.05f) << "the car does not ride on the pad";
  EXPECT_NEAR(toFifty, 4.f, 0.6f);
  // One entry means that starting inside counts as entering and that driving along inside does not
  // report it again.
  for (Seen* s : seen) EXPECT_EQ(s->enters, 1) << "the zones still see the car's body";
}

}  // namespace
