// The chase camera: pitch and lean from the car's motion, keeping out of walls, the three views
// and the drag orbits.
#include "controls/camera_controller.h"

#include <algorithm>
#include <cmath>

#include "controls_fixture.h"

namespace {

class CameraTest : public ControlsTest {
 protected:
  void SetUp() override {
    Step(60);  // the car settles; the rig's first second (which snaps) is over in each test
    panel = Panel(1);
    drag = panel.drag;
    view = car->GetComponent<CarView>();
    MakeRig();
    Step(61);
  }
  void MakeRig() {
    if (rig) Object::DestroyImmediate(rig->gameObject());
    GameObject* go = GameObject::Create("Camera Rig");
    rig = go->AddComponent<Tarvello::CameraController>();
    cam = GameObject::Create("Camera", go->transform())->AddComponent<Camera>();
    cam->fieldOfView = 60;
    cam->nearClipPlane = 0.3f;
    drag->camController = rig;
    rig->m_drag = drag;
  }
  // A finger on the open screen at `from`, moved `perFrame` pixels in each of `moves` frames,
  // resting `rest` frames, then lifted.
  void FingerDrag(Vector2 from, Vector2 perFrame, int moves, int rest = 0) {
    Touch(TouchPhase::Began, from);
    for (int i = 0; i < moves; ++i) Touch(TouchPhase::Moved, from += perFrame);
    Step(rest);
    Touch(TouchPhase::Ended, from);
  }
  Vector3 RigPosition() const { return rig->transform()->position(); }
  Vector3 RigAngles() const { return rig->transform()->eulerAngles(); }

  ControlCanvas panel;
  Tarvello::CameraController* rig = nullptr;
  Camera* cam = nullptr;
  MobileDrag* drag = nullptr;
  CarView* view = nullptr;
};

TEST_F(CameraTest, TakesTheCarsViewConfiguration) {
  EXPECT_EQ(rig->playerCar.get(), controller);
  EXPECT_EQ(rig->playerRigid.get(), body);
  EXPECT_EQ(rig->m_camera.get(), cam);
  EXPECT_EQ(rig->pivot.get(), cam->gameObject());
  EXPECT_EQ(rig->TPSDistance, view->viewDistance);
  EXPECT_EQ(rig->TPSHeight, view->viewHeight);
  EXPECT_EQ(rig->TPSPitchAngle, view->viewMinHeight);
  EXPECT_EQ(rig->interiorTarget.get(), view->driverViewPoint->gameObject());
  EXPECT_EQ(rig->frontViewTarget.get(), view->frontViewPoint->gameObject());
}

TEST_F(CameraTest, ExtraPitchShrinksToThreeQuartersAt100KmH) {
  struct Case {
    float kmh, share;
  };
  for (Case c : {Case{0, 1}, Case{50, 0.875f}, Case{100, 0.75f}, Case{180, 0.75f}}) {
    SCOPED_TRACE(c.kmh);
    body->SetVelocity(car->transform()->forward() * (c.kmh / 3.6f));
    rig->Tps(rig->transform());
    const float expected = rig->currentRotation.eulerAngles().x + rig->TPSPitchAngle * c.share;
    EXPECT_NEAR(Mathf::DeltaAngle(RigAngles().x, expected), 0, 1e-2);
    EXPECT_NEAR(Mathf::DeltaAngle(RigAngles().z, 0), 0, 1e-2);
  }
}

TEST_F(CameraTest, LeansWithASidewaysSlide) {
  // Sliding left at 25 units per second: half of 15 degrees, times the gain of 2.
  body->SetVelocity(car->transform()->right() * -25.f);
  rig->Tps(rig->transform());
  EXPECT_NEAR(rig->TPSTiltAngle, 15, 1e-3);
  EXPECT_NEAR(Mathf::DeltaAngle(RigAngles().z, -15), 0, 1e-2);
  // The camera object shifts by a tenth of the lean, then is pulled back toward its rest.
  const float dt = Time::deltaTime;
  EXPECT_NEAR(cam->transform()->localPosition().x, 1.5f * 3 * dt * (1 - 10 * dt), 1e-5);
}

TEST_F(CameraTest, StartsBehindTheCarAtItsFirstFrameHoweverLongTheGameHasRun) {
  // As a level after the menu: the game clock is long past 1 s when the rig is made.
  body->SetPositionAndRotation(body->position(), Quaternion::Euler(0, 90, 0));
  Step(30);
  ASSERT_GT(Time::time, 2.f);
  MakeRig();
  Step();
  EXPECT_NEAR(Mathf::DeltaAngle(RigAngles().y, 90), 0, 1.f) << "behind the car, not swinging in";
  EXPECT_LT(RigPosition().x, car->transform()->position().x - 3);
}

TEST_F(CameraTest, ObstacleCheckEasesTheCameraInAndOut) {
  const Vector3 origin = car->transform()->position() + rig->upVector;
  const Vector3 wanted = rig->targetPosition - car->transform()->position();
  // No wall: the camera stands a near plane short of where it wants to be, on the same line.
  const float free = wanted.magnitude() - 0.3f;
  EXPECT_NEAR(Vector3::Distance(RigPosition(), origin), free, 1e-3);
  EXPECT_NEAR(Vector3::Angle(RigPosition() - origin, wanted), 0, 0.1);

  // Something comes between: the camera moves in within a fraction of a second, not at once.
  GameObject* wall = GameObject::Create("Wall");
  wall->transform()->SetPosition({0, 5, -4.5f});
  wall->AddComponent<BoxCollider>()->size = {20, 10, 1};
  float largestStep = 0;
  for (int i = 0; i < 30; ++i) {
    const Vector3 before = RigPosition();
    Step();
    largestStep = std::max(largestStep, Vector3::Distance(before, RigPosition()));
  }
  // The sphere (the near plane's half height plus 0.1) touches the wall's face at z = -4.
  const float radius = 0.3f * std::tan(30 * Mathf::Deg2Rad) + 0.1f;
  const float jump = free - Vector3::Distance(RigPosition(), origin);
  ASSERT_GT(jump, 2.f);
  EXPECT_LT(largestStep, 0.3f * jump);
  EXPECT_GT(largestStep, 0.1f * jump) << "but quickly";
  EXPECT_NEAR(RigPosition().z, -4 + radius, 0.02f);
  EXPECT_NEAR(RigPosition().x, origin.x, 1e-3);
  EXPECT_GT(RigPosition().y, origin.y);

  // It goes: the camera eases back out.
  Object::Destroy(wall);
  largestStep = 0;
  for (int i = 0; i < 180; ++i) {
    const Vector3 before = RigPosition();
    Step();
    largestStep = std::max(largestStep, Vector3::Distance(before, RigPosition()));
  }
  EXPECT_LT(largestStep, 0.15f);
  EXPECT_NEAR(Vector3::Distance(RigPosition(), origin), free, 0.05f);
}

TEST_F(CameraTest, NextCamCyclesTheViewsAndResetsTheRig) {
  GameObject* holder = GameObject::Create("Holder");
  rig->transform()->SetParent(holder->transform());
  struct Step_ {
    int index;
    Transform* anchor;  // where the rig sits; nullptr for the follow view
  };
  for (Step_ s : {Step_{1, view->driverViewPoint}, Step_{2, view->frontViewPoint}, Step_{0, nullptr}}) {
    SCOPED_TRACE(s.index);
    rig->orbitX = 25;
    rig->orbitY = 10;
    cam->transform()->SetLocalPosition({1, 2, 3});
    drag->NextCam();
    EXPECT_EQ(drag->nextCamIndex, s.index);
    EXPECT_EQ(rig->orbitX, 0);
    EXPECT_EQ(rig->orbitY, 0);
    EXPECT_EQ(cam->transform()->localPosition(), Vector3::zero);
    EXPECT_EQ(rig->transform()->parent(), nullptr);
    EXPECT_EQ(rig->targetFieldOfView, rig->TPSMaximumFOV);
    Step(5);
    if (s.anchor) {
      EXPECT_EQ(RigPosition(), s.anchor->position());
    }
  }
  // Back in the follow view, behind the car.
  EXPECT_LT(RigPosition().z, car->transform()->position().z - 2);
}

TEST_F(CameraTest, InteriorViewSitsInsideTheCarWithANearPlaneCloseToTheEye) {
  drag->NextCam();
  Step(5);
  // The eye is inside the body, under the roof, on the driver's (left) side.
  const Vector3 eye = car->transform()->InverseTransformPoint(RigPosition());
  const BoxCollider* body = car->transform()->Find("Body")->gameObject()->GetComponent<BoxCollider>();
  const Vector3 half = body->size * 0.5f, middle = car->transform()->Find("Body")->localPosition();
  EXPECT_LT(std::fabs(eye.x - middle.x), half.x - 0.3f);
  EXPECT_LT(eye.x, 0.f);
  EXPECT_LT(std::fabs(eye.z - middle.z), half.z - 1.f);
  EXPECT_GT(eye.y, middle.y);
  EXPECT_LT(eye.y, view->viewHeight - 0.2f) << "under the roof";
  // Pillars and roof a few centimetres away are not cut open; out of the car the scene's near
  // plane is back.
  EXPECT_LE(cam->nearClipPlane, 0.05f);
  drag->NextCam();
  Step();
  EXPECT_EQ(cam->nearClipPlane, 0.3f);
}

TEST_F(CameraTest, InteriorLookAroundStopsAtItsLimits) {
  drag->NextCam();
  struct Case {
    float dragX, dragY;  // pixels a frame, in two strokes of 20 frames: 150 degrees of yaw, 100 of pitch
    float yaw, pitch;
  };
  for (Case c : {Case{25, -25, 60, 50}, Case{-25, 25, -50, 0}}) {
    SCOPED_TRACE(c.yaw);
    for (int stroke = 0; stroke < 2; ++stroke)
      FingerDrag({640.f - 10 * c.dragX, 360.f - 10 * c.dragY}, {c.dragX, c.dragY}, 20);
    Step(60);
    const Vector3 look = rig->orbitRotation.eulerAngles();
    EXPECT_NEAR(Mathf::DeltaAngle(look.y, c.yaw), 0, 0.05);
    EXPECT_NEAR(Mathf::DeltaAngle(look.x, c.pitch), 0, 0.05);
  }
}

TEST_F(CameraTest, OrbitTurnsWithTheFingersMovementNotWhileItRests) {
  // 160 pixels in ten frames, then the finger rests a second before it lifts: 0.15 degrees a
  // pixel, and nothing for the rest.
  FingerDrag({400, 360}, {16, 0}, 10, 60);
  EXPECT_NEAR(rig->orbitX, 24, 1e-3);
  Step(30);
  EXPECT_NEAR(rig->orbitX, 24, 1e-3);
}

TEST_F(CameraTest, FollowOrbitReturnsBehindTheCarOnceItDrivesOn) {
  FingerDrag({200, 360}, {50, 0}, 10);
  EXPECT_NEAR(rig->orbitX, 75, 1e-3);
  // Standing still, the camera stays where it was turned.
  Step(180);
  EXPECT_NEAR(rig->orbitX, 75, 1e-3);
  auto driveFast = [&](float seconds) {
    input->brake = 0;
    input->forwardGas = 1;
    float fastFor = 0;
    while (fastFor < seconds) {
      Step();
      if (rig->playerSpeed > 10) fastFor += Time::deltaTime;
      ASSERT_LT(Time::time, 60) << "the car never got going";
    }
  };
  // Fast for a while, then down to a stop: slowing down starts the wait over.
  driveFast(0.8f);
  input->forwardGas = 0;
  input->brake = 1;
  while (rig->playerSpeed > 1) Step();
  ASSERT_NEAR(rig->orbitX, 75, 1e-3);
  driveFast(1.9f);
  EXPECT_NEAR(rig->orbitX, 75, 1e-3);
  // Driving on, it swings back once 2 s have passed above 10 km/h.
  Step(12);
  EXPECT_EQ(rig->orbitX, 0);
}

}  // namespace
