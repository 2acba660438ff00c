// The display that draws nothing: a run nobody looks at makes no context, keeps meshes and
// textures as descriptions and refuses screenshots, while the scene goes on as ever.
#include <gtest/gtest.h>

#include "platform/render/render.h"
#include "support/headless_engine.h"

namespace {

class DrawNothingTest : public EngineTest {
 protected:
  void SetUp() override { Display::OpenWithoutDrawing(320, 180); }
  void TearDown() override { Display::Close(); }
};

TEST_F(DrawNothingTest, ScreenIsSetNothingDrawsAndScreenshotsAreRefused) {
  EXPECT_TRUE(Display::DrawsNothing());
  EXPECT_EQ(Screen::width, 320);
  EXPECT_EQ(Screen::height, 180);
  Display::SetDrawing(true);  // a last frame asked for is still not drawn
  EXPECT_FALSE(Display::IsDrawing());
  EXPECT_FALSE(Display::Open(320, 180, true)) << "no context while drawing nothing";
  // The scene runs: a camera and a cube step without a context.
  GameObject::Create("Camera")->AddComponent<Camera>();
  GameObject* cube = CreatePrimitive(PrimitiveType::Cube);
  Step(3);
  EXPECT_EQ(Time::frameCount, 3);
  EXPECT_NE(cube->GetComponent<MeshRenderer>(), nullptr);
  LogCapture log;
  const std::string path = dataDir.path() + "/shot.png";
  EXPECT_FALSE(Display::SaveScreenshot(path));
  EXPECT_TRUE(log.Has(Log::Level::Error, "this run draws nothing"));
  EXPECT_FALSE(Files::Exists(path));
  Display::SetDrawing(true);
}

TEST_F(DrawNothingTest, WhatAnUploadWouldFreeIsFreedAtOnceAndTheDescriptionKept) {
  Mesh mesh;
  mesh.SetVertices({{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {0, 0, 5}});
  mesh.SetTriangles({0, 1, 2});
  mesh.SetTriangles({0, 2, 3}, 1);
  Mesh kept(mesh);
  mesh.UploadMeshData(true);
  kept.UploadMeshData(false);
  EXPECT_FALSE(mesh.isReadable());
  EXPECT_TRUE(mesh.vertices().empty());
  EXPECT_EQ(mesh.vertexCount(), 4);
  EXPECT_EQ(mesh.subMeshCount(), 2);
  EXPECT_EQ(mesh.SubmeshRange(1), (std::pair<int, int>{3, 3}));
  EXPECT_TRUE(mesh.bounds().max() == Vector3(2, 2, 5));
  EXPECT_TRUE(kept.isReadable());
  EXPECT_EQ(kept.vertices().size(), 4u);

  Texture2D texture(64, 32);
  texture.SetPixel(1, 1, Color::red);
  Texture2D keptTexture(8, 8);
  texture.Apply(true);
  keptTexture.Apply();
  EXPECT_FALSE(texture.isReadable());
  EXPECT_TRUE(texture.GetRawTextureData().empty());
  EXPECT_EQ(texture.width(), 64);
  EXPECT_EQ(texture.height(), 32);
  EXPECT_EQ(texture.GetNativeTexturePtr(), 0u);
  EXPECT_TRUE(keptTexture.isReadable());
}

}  // namespace
