// The design files on disk: names, writing, loading back, torn files, and the share code round
// trip, through the controller.
#include <gtest/gtest.h>

#include <filesystem>

#include "decals/share_code.h"
#include "decals_fixture.h"
#include "platform/core/core.h"
#include "platform/localization/localization.h"

namespace {

using namespace DecalSystem;

// Drives a controller through saving, loading and sharing designs, and compares its current
// design, its log and the files on disk before and after. A save produces two files per car, the
// design text and a picture of it, and several tests overwrite one of them by hand to create
// states that a normal save does not leave. Decorate() builds the usual three layers, and Settle()
// lets their images arrive before pictures are compared. CultureScope switches the process-wide
// culture, so that a design can be written under one number format and read under another. Tests
// that compare drawn pixels need an OpenGL context and are skipped without one.
class CultureScope {
 public:
  explicit CultureScope(const Culture& c) : saved_(Culture::Current()) { Culture::SetCurrent(c); }
  ~CultureScope() { Culture::SetCurrent(saved_); }

 private:
  Culture saved_;
};

class DesignFiles : public DecalsTest {
 protected:
  // Pixels of a saved decal texture that are not transparent.
  static std::size_t designPixelsOf(const std::string& path) {
    auto tex = DecalsController::LoadImage(path);
    std::size_t n = 0;
    // A file that cannot be loaded counts 0, the same as a fully transparent picture, so a caller
    // that demands a minimum catches both.
    if (tex)
      for (const Color32& c : tex->GetPixels32()) n += c.a > 0;
    return n;
  }
  // Two layers in the right side (area 0), one tinted and flipped on the left (area 2).
  void Decorate() {
    // Area and category are chosen first because AddLayer takes an image number alone: it adds to
    // the current area, from the current category.
    dc->SetCurrentArea(0);
    dc->SetCurrentCategory(0);
    DecalLayer* a = dc->AddLayer(2);
    // The z is passed back unchanged: it is the depth that belongs to the layer's index, and the
    // load test compares it.
    a->SetPosition({0.3f, -0.5f, a->GetPosition().z});
    DecalLayer* b = dc->AddLayer(5);
    b->SetRotation(30);
    dc->SetCurrentArea(2);
    dc->SetCurrentCategory(1);
    DecalLayer* c = dc->AddLayer(7);
    c->SetColor({1, 0, 0, 1});
    // Acts on the current layer, which is c because it was added last.
    dc->FlipCurrentLayerHorizontally(true);
    // Three decimals, the precision of the text, so the value comes back from a file within 1e-6.
    // The decimal comma test also searches the file for this x.
    c->SetPosition({0.612f, -0.177f, c->GetPosition().z});
    c->SetWidth(0.25f);
  }
};

TEST_F(DesignFiles, NamesAndFolders) {
  EXPECT_EQ(dc->GetSavePath(), dataDir.path() + "/Pelta/646563616c");
  EXPECT_EQ(dc->GetSavePathTexture(), dataDir.path() + "/Tex");
  // The car number is appended straight after the fixed prefix.
  EXPECT_EQ(dc->DesignFileName(0), "636f6e6669670.sv");
  EXPECT_EQ(dc->GetDecalForMultiplayer(3), "") << "no design file";
  EXPECT_FALSE(dc->HasDecalData(3));
  // Made in the order b, a, so the expected a, b shows that the names come back sorted.
  std::filesystem::create_directories(dc->GetSavePath() + "/b");
  std::filesystem::create_directories(dc->GetSavePath() + "/a");
  EXPECT_EQ(dc->GetSaveNames(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(dc->GetSavePaths().front(), dc->GetSavePath() + "/a");
}

TEST_F(DesignFiles, SaveWritesBothFilesAndPutsThePictureOnThePaint) {
  Decorate();
  auto paint = std::make_shared<Material>(Shader::Find("Standard"));
  // Car 4 has no design yet, so this call empties the areas filled above; that is why the layers
  // are built a second time before saving.
  dc->SetCarForDecal(paint, 4);
  EXPECT_EQ(paint->GetTexture("_DecalTex"), dc->renderTarget()) << "live while editing";
  Decorate();
  dc->SaveConfiguration(4, paint);
  const auto text = Files::ReadAll(DesignPath(4));
  ASSERT_TRUE(text);
  // 1 area count + 3 layer counts + 3 layers of 8 lines = 28.
  EXPECT_EQ(CountLines(*text), 1 + 3 + 8 * 3);
  EXPECT_TRUE(dc->HasDecalData(4));
  EXPECT_EQ(dc->GetDecalForMultiplayer(4), *text);
  EXPECT_TRUE(Files::Exists(dataDir.path() + "/Tex/4.png"));
  // The live target is a RenderTexture, for which this cast gives null, so a non-null result means
  // the material now holds a picture of its own.
  auto shown = std::dynamic_pointer_cast<Texture2D>(paint->GetTexture("_DecalTex"));
  ASSERT_NE(shown, nullptr) << "the fixed picture replaces the live target";
  EXPECT_EQ(shown->width(), 1024);
  auto png = DecalsController::LoadImage(dataDir.path() + "/Tex/4.png");
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->width(), 1024);
  EXPECT_NE(LoadSavedDecalTexture(4), nullptr);
  EXPECT_EQ(LoadSavedDecalTexture(5), nullptr);
}

TEST_F(DesignFiles, LoadRebuildsTheLayersInTheirOrderAndPlace) {
  Decorate();
  const Design saved = dc->CurrentDesign();
  // A null material is allowed: the design is saved without a car to show it on.
  dc->SaveConfiguration(1, nullptr);
  // Clears the layers first, so that what is compared below can come from the file alone.
  dc->Reset();
  ASSERT_TRUE(dc->LoadConfiguration(1));
  const Design loaded = dc->CurrentDesign();
  ASSERT_EQ(loaded.areas.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    ASSERT_EQ(loaded.areas[k].size(), saved.areas[k].size()) << k;
    for (std::size_t i = 0; i < saved.areas[k].size(); ++i) {
      const LayerRecord &a = saved.areas[k][i], &b = loaded.areas[k][i];
      EXPECT_EQ(a.category, b.category);
      EXPECT_EQ(a.image, b.image);
      // Half a unit of the third decimal, the most that rounding to three decimals can move a
      // position. Widths are not rounded that way and get a tighter bound.
      EXPECT_NEAR(a.position.x, b.position.x, 5e-4f);
      EXPECT_NEAR(a.position.y, b.position.y, 5e-4f);
      EXPECT_NEAR(a.position.z, b.position.z, 5e-4f) << "the saved depth is the depth of its index";
      EXPECT_NEAR(a.rotation, b.rotation, 1e-3f);
      EXPECT_NEAR(a.width, b.width, 1e-6f);
      EXPECT_EQ(a.flipped, b.flipped);
      EXPECT_TRUE(a.color == b.color);
    }
  }
  EXPECT_EQ(dc->GetCurrentArea(), &dc->uvAreas[2]) << "the last area with layers";
  EXPECT_EQ(dc->GetCurrentLayer(), nullptr);
  EXPECT_FALSE(touch->canGetInput) << "gestures wait until a layer is chosen";
  // Back to the first category, although the last layer loaded came from category 1.
  EXPECT_EQ(dc->GetCurrentCategory(), &dc->categoryData.categories[0]);
}

TEST_F(DesignFiles, TheCurrentAreaAfterLoading) {
  // No save has run in this test, so the folder is made here before the files are written by hand.
  Files::MakeDirs(dc->GetSavePath());
  Files::WriteAtomic(DesignPath(0), "a=3\nl=1\ng=0\np=0.500*-0.500*1.000\nr=0\nw=0.1\nh=0.1\nc=1*1*1*1\nf=0\ns=3\nl=0\nl=0\n");
  Files::WriteAtomic(DesignPath(1), "a=3\nl=0\nl=0\nl=0\n");
  // Starts from area 1, which neither load should leave current, so both results below must come
  // from loading.
  dc->SetCurrentArea(1);
  ASSERT_TRUE(dc->LoadConfiguration(0));
  EXPECT_EQ(dc->GetCurrentArea(), &dc->uvAreas[0]);
  ASSERT_TRUE(dc->LoadConfiguration(1));
  EXPECT_EQ(dc->GetCurrentArea(), &dc->uvAreas[2]) << "no layers: area 2";
  // The file exists but holds no layers, and that counts as having no design.
  EXPECT_FALSE(dc->HasDecalData(1));
}

TEST_F(DesignFiles, ADesignSavedUnderADecimalCommaLoadsInEnglish) {
  Decorate();
  const Design saved = dc->CurrentDesign();
  {
    // The inner block ends the German culture right after the save, before anything is read back.
    CultureScope german(Culture::FromLocale("de_DE"));
    dc->SaveConfiguration(2, nullptr);
  }
  // Makes sure the file really holds decimal commas; without them the load below would prove
  // nothing about cultures.
  ASSERT_NE(Files::ReadAll(DesignPath(2))->find("0,612*"), std::string::npos);
  CultureScope english(Culture::FromLocale("en_US"));
  ASSERT_TRUE(dc->LoadConfiguration(2));
  const Design loaded = dc->CurrentDesign();
  ASSERT_EQ(loaded.LayerCount(), 3);
  EXPECT_NEAR(loaded.areas[2][0].position.x, 0.612f, 1e-6f);
  EXPECT_NEAR(loaded.areas[2][0].width, 0.25f, 1e-6f);
}

TEST_F(DesignFiles, ATornFileKeepsItsFirstLayersAndIsKeptAside) {
  Decorate();
  dc->SaveConfiguration(6, nullptr);
  const std::string whole = *Files::ReadAll(DesignPath(6));
  // Cut inside the third layer, as a crash of another writer might leave it.
  const std::string torn = whole.substr(0, whole.rfind("c="));
  Files::WriteAtomic(DesignPath(6), torn);
  LogCapture log;
  // False means the file was not read to its end, not that nothing was loaded: the two layers of
  // area 0 stay.
  EXPECT_FALSE(dc->LoadConfiguration(6));
  EXPECT_TRUE(log.Has(Log::Level::Error, "stopped loading"));
  EXPECT_EQ(Layers(0).size(), 2u) << "the layers read before the fault remain";
  EXPECT_TRUE(Layers(2).empty());
  EXPECT_EQ(Files::ReadAll(DesignPath(6) + ".broken"), torn) << "kept aside before any save";
  EXPECT_EQ(Files::ReadAll(DesignPath(6)), torn) << "loading never writes the design";
}

TEST_F(DesignFiles, ASaveCutShortBetweenItsTwoFilesNeverShowsAnotherDesignsPicture) {
  if (!Display::Open(64, 64, true, "decal tests")) GTEST_SKIP() << "no OpenGL context here";
  const std::string png = dataDir.path() + "/Tex/3.png";
  Decorate();
  // Waits for the decals' images, so that the picture saved next is drawn with them.
  Settle();
  dc->SaveConfiguration(3, nullptr);
  const std::string oldText = *Files::ReadAll(DesignPath(3)), oldPicture = *Files::ReadAll(png);
  ASSERT_NE(LoadSavedDecalTexture(3), nullptr);
  dc->SetCurrentArea(1);
  // A fourth layer sets the two designs apart, so the layer counts 3 and 4 below tell which text
  // was loaded.
  dc->AddLayer(4);
  Settle();
  dc->SaveConfiguration(3, nullptr);
  const std::string newText = *Files::ReadAll(DesignPath(3)), newPicture = *Files::ReadAll(png);
  // The cases below mean something only if the two pictures differ.
  ASSERT_NE(newPicture, oldPicture);

  // The picture is renamed first: a kill before the design file's rename leaves the old design
  // with the new picture. The reverse is what a run that draws nothing leaves.
  struct Case {
    const char* what;
    // References to the strings read above, which live until the end of the test.
    const std::string &text, &picture;
    int layers;
  };
  const Case cases[] = {{"new picture, old design", oldText, newPicture, 3},
                        {"old picture, new design", newText, oldPicture, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both files are written in each round, so a case does not depend on the matching pair that
    // the previous round's save left behind.
    ASSERT_TRUE(Files::WriteAtomic(DesignPath(3), c.text));
    ASSERT_TRUE(Files::WriteAtomic(png, c.picture));
    LogCapture log;
    EXPECT_EQ(LoadSavedDecalTexture(3), nullptr) << "the car shows no picture rather than another design's";
    EXPECT_TRUE(log.Has(Log::Level::Info, "not of its design"));
    ASSERT_TRUE(dc->LoadConfiguration(3)) << "the design itself loads whole";
    EXPECT_EQ(dc->CurrentDesign().LayerCount(), c.layers);
    // Loading recreates the layers, and their images have to arrive before the save draws the
    // picture that matches them.
    Settle();
    dc->SaveConfiguration(3, nullptr);
    EXPECT_NE(LoadSavedDecalTexture(3), nullptr) << "the next save mends the pair";
  }

  // A picture saved before pictures named their design is shown as it is.
  auto plain = DecalsController::LoadImage(png);
  ASSERT_NE(plain, nullptr);
  // Encoding the bare pixels again leaves out the reference to the design, so there is nothing to
  // compare and the picture is accepted.
  const auto bytes = plain->EncodeToSparsePNG();
  ASSERT_TRUE(Files::WriteAtomic(png, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  EXPECT_NE(LoadSavedDecalTexture(3), nullptr);
}

TEST_F(DesignFiles, SaveTextureWithNoPathWritesNothing) {
  LogCapture log;
  dc->SaveTexture("", nullptr);
  EXPECT_TRUE(log.Has(Log::Level::Error, "Empty path. Texture won't be saved."));
  // The folder is not created either, so the empty path is turned down before anything touches the
  // disk.
  EXPECT_FALSE(Files::Exists(dataDir.path() + "/Tex"));
}

TEST_F(DesignFiles, TheSavedPictureIsTheWholeTargetThoughOnlyLayerRowsAreRead) {
  if (!Display::Open(64, 64, true, "decal tests")) GTEST_SKIP() << "no OpenGL context here";
  Decorate();
  // Turned, grown past its area and pushed against its edge: the clip decides its rows.
  dc->SetCurrentArea(1);
  DecalLayer* big = dc->AddLayer(4);
  big->SetRotation(45);
  big->SetWidth(0.5f);
  big->SetHeight(0.3f);
  big->SetPosition({0.6f, -0.95f, big->GetPosition().z});
  Settle();
  // Drawn once here, so both readings below are taken from the same image.
  dc->decalCamera()->Render();
  RenderTexture& rt = *dc->renderTarget();
  RenderTexture* previous = RenderTexture::active;
  // ReadPixels copies from the active target. The previous one is put back afterwards so that
  // later code does not read from this one.
  RenderTexture::active = &rt;
  Texture2D whole(rt.width(), rt.height(), TextureFormat::RGBA32, false);
  whole.ReadPixels({0, 0, static_cast<float>(rt.width()), static_cast<float>(rt.height())}, 0, 0);
  RenderTexture::active = previous;
  const auto read = dc->RenderTexture2Texture2D(rt);
  const auto rows = dc->LayerRows();
  ASSERT_FALSE(rows.empty());
  int covered = 0;
  // Each pair runs from its first row up to but not including its second, so rows 10 to 15 would
  // add 5.
  for (const auto& [from, to] : rows) covered += to - from;
  EXPECT_LT(covered, rt.height()) << "rows no layer reaches are not read";
  std::size_t lit = 0;
  for (const Color32& c : whole.GetPixels32()) lit += c.a > 0;
  // Two blank images would compare equal, so this makes sure that something was drawn.
  EXPECT_GT(lit, 10000u);
  // The whole image is compared, so the rows that were skipped must also match, which means they
  // have to come out as transparent as they are in the target.
  EXPECT_TRUE(read->GetPixels32() == whole.GetPixels32()) << "every lit pixel lies in a row that was read";
}

TEST_F(DesignFiles, ARunThatDrawsNothingKeepsTheSavedPicture) {
  if (!Display::Open(64, 64, true, "decal tests")) GTEST_SKIP() << "no OpenGL context here";
  Decorate();
  Settle();
  dc->SaveConfiguration(2, nullptr);
  const std::string png = dataDir.path() + "/Tex/2.png";
  const auto before = Files::ReadAll(png);
  ASSERT_TRUE(before);
  // Without this a blank picture could stay unchanged and the test would still pass.
  ASSERT_GT(designPixelsOf(png), 1000u) << "a picture worth keeping";
  Display::OpenWithoutDrawing(320, 180);
  dc->SetCurrentArea(1);
  // Changes the design, so the picture on disk no longer matches it and the save has a reason to
  // replace it.
  dc->AddLayer(3);
  LogCapture log;
  dc->SaveConfiguration(2, nullptr);
  Display::Close();
  EXPECT_TRUE(log.Has(Log::Level::Error, "cannot be drawn in a run that draws nothing"));
  // The old picture now stands beside a newer design, the mismatched pair that
  // LoadSavedDecalTexture refuses to show until a later save mends it.
  EXPECT_EQ(Files::ReadAll(png), before) << "a blank picture must not replace the design's";
}

TEST_F(DesignFiles, SetCarForDecalWithoutADesignLeavesEveryAreaEmpty) {
  // Gives the areas something to lose; they start out empty, and the checks would pass without any
  // clearing.
  Decorate();
  auto paint = std::make_shared<Material>(Shader::Find("Standard"));
  dc->SetCarForDecal(paint, 8);
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(Layers(k).empty());
  EXPECT_EQ(paint->GetTexture("_DecalTex"), dc->renderTarget());
}

TEST_F(DesignFiles, AShareCodeCarriesADesignAcrossCultures) {
  Decorate();
  const Design saved = dc->CurrentDesign();
  {
    CultureScope german(Culture::FromLocale("de_DE"));
    dc->SaveConfiguration(3, nullptr);
  }
  const std::string code = dc->GetShareCode(3);
  ASSERT_FALSE(code.empty());
  EXPECT_EQ(code.substr(0, 2), "D1");
  // The 64 characters of URL-safe Base64, with no padding sign, so a code can be pasted into a
  // message or a link unchanged.
  EXPECT_EQ(code.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"), std::string::npos);
  EXPECT_LT(code.size(), Files::ReadAll(DesignPath(3))->size()) << "shorter than the text it carries";
  dc->Reset();
  CultureScope english(Culture::FromLocale("en_US"));
  std::string error;
  // Spaces and line ends around the code are ignored, as they easily come along when it is copied.
  ASSERT_TRUE(dc->ImportShareCode("  " + code + "\n", &error)) << error;
  const Design imported = dc->CurrentDesign();
  ASSERT_EQ(imported.LayerCount(), 3);
  EXPECT_NEAR(imported.areas[2][0].position.x, 0.612f, 1e-6f);
  EXPECT_EQ(imported.areas[2][0].flipped, true);
  EXPECT_EQ(dc->GetShareCode(7), "") << "no design, no code";
}

TEST_F(DesignFiles, ADamagedOrForeignCodeChangesNothing) {
  Decorate();
  dc->SaveConfiguration(3, nullptr);
  const std::string code = dc->GetShareCode(3);
  std::string flipped = code;
  // Picks B when the character is already A, so the code does change, and both letters belong to
  // the alphabet, so the damage is not caught as a foreign character.
  flipped[code.size() / 2] = flipped[code.size() / 2] == 'A' ? 'B' : 'A';
  // A well-formed code whose text asks for 9 areas where the controller has 3, so it fails after
  // decoding, when the design is read.
  const std::string tooManyAreas = ShareCode::Encode("a=9\n");
  // One character over the limit. Encode still makes a code of it, and the import is what turns it
  // down.
  const std::string bomb = ShareCode::Encode(std::string(ShareCode::kMaxTextSize + 1, 'l'));
  struct Case {
    std::string text;
    const char* message;  // in the log
    const char* key;      // of the player's message, in every language's table
  };
  const Case cases[] = {
      {"", "empty", "codeempty"},
      {"hello world", "not a design code", "codenotdesign"},
      {"D2" + code.substr(2), "another version", "codeversion"},
      {flipped, "damaged", "codedamaged"},
      {code.substr(0, code.size() - 5), "damaged", "codedamaged"},
      {code.substr(0, 10) + "*" + code.substr(11), "does not belong", "codedamaged"},
      {tooManyAreas, "cannot use", "codeunusable"},
      {bomb, "damaged", "codedamaged"},
  };
  std::vector<LocalizationManager::Table> tables;
  for (const std::string& language : LocalizationManager::Languages()) {
    LocalizationManager::Table t;
    std::string why;
    // An ASSERT, because a table that failed to load would make the key checks below meaningless.
    ASSERT_TRUE(LocalizationManager::ReadTable(Paths::ContentPath("localization/" + language + ".json"), t, &why)) << why;
    tables.push_back(std::move(t));
  }
  const Design before = dc->CurrentDesign();
  for (const auto& [text, message, wantKey] : cases) {
    std::string error, key;
    EXPECT_FALSE(dc->ImportShareCode(text, &error, &key)) << text;
    EXPECT_NE(error.find(message), std::string::npos) << text << ": " << error;
    EXPECT_EQ(key, wantKey) << text;
    // The key is looked up in every language's table, so a message added in one language but
    // forgotten in another fails here.
    for (const auto& t : tables) EXPECT_TRUE(t.count(key)) << key;
    const Design after = dc->CurrentDesign();
    // Compared after each code, so the one that disturbed the design is named in the failure.
    ASSERT_EQ(after.LayerCount(), before.LayerCount()) << text;
  }
}

}  // namespace
