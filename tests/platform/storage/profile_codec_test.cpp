/*
 * Checks the profile codec in both directions: a file is Base64 text holding salt, IV and
 * ciphertext, and the decrypted text is itself Base64 of the JSON. One test takes the output of
 * Encode apart with the building blocks, while Layers puts files together from the same blocks to
 * give Decode variations such as absent byte order marks. The last test opens committed fixtures
 * with the configured password and reads one of them into visitable records.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <tuple>

#include "platform/storage/storage.h"

namespace {

// The UTF-8 byte order mark is three bytes long, which is why the tests skip 3 before decoding the
// outer Base64.
constexpr std::string_view kBom = "\xEF\xBB\xBF";
const std::string kJson = R"({"ownedCarIndex":2,"playerMoney":15300,"unlockedLevel":7,"isRemovedAds":false})";

// Builds a file layer by layer from the building blocks, so each layer can be varied on its own.
struct Layers {
  std::string json = kJson;
  std::string password = "pw";
  bool innerBom = true;
  bool outerBom = true;
  // Salt and IV are fixed, so equal settings build equal bytes and a failing case repeats exactly.
  std::string salt = std::string(32, 's');
  std::string iv = std::string(32, 'v');
  std::optional<std::string> plain;  // replaces the inner Base64 text when set

  // Works from the inside out: the JSON becomes Base64, that text is encrypted, and salt and IV go
  // in front before the outer Base64. Decode finds them by position, so both must stay 32 bytes
  // long and in this order.
  std::string Build() const {
    const std::string text = plain ? *plain : Base64::Encode((innerBom ? std::string(kBom) : "") + json);
    const std::string key = Crypto::Pbkdf2HmacSha1(password, salt, 4, 32).value();
    const std::string outer = salt + iv + Crypto::RijndaelEncrypt(key, iv, text).value();
    return (outerBom ? std::string(kBom) : "") + Base64::Encode(outer);
  }
};

TEST(ProfileCodec, EncodesTheDocumentedLayers) {
  ProfileCodec::Result file = ProfileCodec::Encode(kJson, "pw");
  ASSERT_TRUE(file) << file.error;
  ASSERT_TRUE(file.data.starts_with(kBom));
  std::optional<std::string> outer = Base64::Decode(std::string_view(file.data).substr(3));
  ASSERT_TRUE(outer);
  ASSERT_GT(outer->size(), 64u);
  // Salt and IV take the first 64 bytes; what follows must be whole 32-byte blocks.
  EXPECT_EQ((outer->size() - 64) % 32, 0u);
  const std::string salt = outer->substr(0, 32), iv = outer->substr(32, 32);
  const std::string key = Crypto::Pbkdf2HmacSha1("pw", salt, 4, 32).value();
  std::optional<std::string> plain = Crypto::RijndaelDecrypt(key, iv, outer->substr(64));
  ASSERT_TRUE(plain);
  // An empty optional never equals a string, so an inner layer that fails to decode fails here as
  // well.
  EXPECT_EQ(Base64::Decode(*plain), std::string(kBom) + kJson);
}

TEST(ProfileCodec, EachEncodeIsFreshButDecodesTheSame) {
  // The empty string and the 500 spaces show that the codec carries text as it is and does not ask
  // for JSON.
  for (const std::string& json :
       {kJson, std::string(), std::string("{\"s\":\"\xc3\xa9\"}"), std::string(500, ' ')}) {
    ProfileCodec::Result a = ProfileCodec::Encode(json, "h4rb0r27"),
                         b = ProfileCodec::Encode(json, "h4rb0r27");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.data, b.data);
    const std::string outerA = Base64::Decode(a.data.substr(3)).value(),
                      outerB = Base64::Decode(b.data.substr(3)).value();
    // Comparing bytes 0 to 31 and 32 to 63 separately catches one of the two being reused while
    // the other changes.
    EXPECT_NE(outerA.substr(0, 32), outerB.substr(0, 32)) << "fresh salt";
    EXPECT_NE(outerA.substr(32, 32), outerB.substr(32, 32)) << "fresh IV";
    EXPECT_EQ(ProfileCodec::Decode(a.data, "h4rb0r27").data, json);
    EXPECT_EQ(ProfileCodec::Decode(b.data, "h4rb0r27").data, json);
  }
}

TEST(ProfileCodec, ByteOrderMarksAreOptionalInBothLayers) {
  for (bool outerBom : {true, false}) {
    for (bool innerBom : {true, false}) {
      Layers layers;
      layers.outerBom = outerBom;
      layers.innerBom = innerBom;
      ProfileCodec::Result r = ProfileCodec::Decode(layers.Build(), layers.password);
      ASSERT_TRUE(r) << r.error;
      EXPECT_EQ(r.data, kJson) << outerBom << innerBom;
    }
  }
}

TEST(ProfileCodec, MalformedFilesFailWithAReason) {
  const std::string good = Layers().Build();
  // Wraps raw bytes without encrypting them, so the length of the outer layer can be chosen
  // freely.
  auto outerOf = [](std::string bytes) { return std::string(kBom) + Base64::Encode(bytes); };
  // Another password could by chance decrypt to valid padding; with the fixed salt and IV the
  // outcome is the same on every run.
  Layers wrongPassword;
  wrongPassword.password = "other";
  Layers notBase64Inside;
  notBase64Inside.plain = "{not base64}";
  struct Case {
    std::string file;
    const char* reason;
  };
  // The cases follow the layers from the outside in. Cutting four Base64 characters removes one to
  // three bytes, so the last block is incomplete. 64 bytes are salt and IV with nothing left to
  // decrypt, and 95 leave 31, one short of a block.
  const Case cases[] = {
      {"", "too short"},
      {std::string(kBom), "too short"},
      {"not base64 at all", "outer layer is not Base64"},
      {good.substr(0, good.size() - 4), "multiple of 32"},
      {good + "\n!", "outer layer is not Base64"},
      {std::string(kBom) + std::string(kBom) + good.substr(3), "outer layer is not Base64"},
      {outerOf(std::string(64, 'x')), "too short"},
      {outerOf(std::string(64 + 31, 'x')), "multiple of 32"},
      {wrongPassword.Build(), "padding"},
      {notBase64Inside.Build(), "inner layer is not Base64"},
  };
  for (const Case& c : cases) {
    ProfileCodec::Result r = ProfileCodec::Decode(c.file, "pw");
    EXPECT_FALSE(r) << c.reason;
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << "expected '" << c.reason << "', got: " << r.error;
  }
  // White space after the text, as an editor leaves it, is not part of it.
  for (const char* tail : {"\n", "\r\n", " \t\n\n"}) EXPECT_TRUE(ProfileCodec::Decode(good + tail, "pw")) << tail;
}

// Visit follows the key order of the fixture; the byte-for-byte comparison at the end of the last
// test depends on it.
struct CarDataSlots {
  bool isCarUnlocked = false;
  std::int32_t carColorIndex = 0, wrapIndex = 0, windowIndex = 0, rimIndex = 0;
  std::vector<bool> carColors, wraps, windows, rims;
  template <class V>
  void Visit(V& v) {
    v("isCarUnlocked", isCarUnlocked);
    v("carColorIndex", carColorIndex);
    v("wrapIndex", wrapIndex);
    v("windowIndex", windowIndex);
    v("rimIndex", rimIndex);
    v("carColors", carColors);
    v("wraps", wraps);
    v("windows", windows);
    v("rims", rims);
  }
};

struct CarDatas {
  std::vector<CarDataSlots> carDataSlots;
  template <class V>
  void Visit(V& v) {
    v("carDataSlots", carDataSlots);
  }
};

// Names only the key needed here, as the reader passes over keys a record does not have.
struct ProfileConfig {
  std::string ENCODE_PASSWORD;
  template <class V>
  void Visit(V& v) {
    v("ENCODE_PASSWORD", ENCODE_PASSWORD);
  }
};

// A missing file is recorded as a failure but does not stop the test: the caller gets an empty
// string, which Decode then refuses as too short.
std::string ReadFixture(const std::string& name) {
  const std::string path = std::string(GAME_TEST_DATA_DIR) + "/storage/" + name;
  std::ifstream in(path, std::ios::binary);
  if (!in) ADD_FAILURE() << "missing fixture " << path;
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Files written by an earlier build must stay readable with the configured password.
TEST(ProfileCodec, CommittedFixturesDecode) {
  ProfileConfig config;
  std::string error;
  ASSERT_TRUE(Json::ReadFile(std::string(GAME_CONTENT_DIR) + "/config/profile.json", config, &error))
      << error;

  ProfileCodec::Result gd = ProfileCodec::Decode(ReadFixture("gd_fixture"), config.ENCODE_PASSWORD);
  ASSERT_TRUE(gd) << gd.error;
  EXPECT_EQ(gd.data, kJson);

  ProfileCodec::Result cd = ProfileCodec::Decode(ReadFixture("cd_fixture"), config.ENCODE_PASSWORD);
  ASSERT_TRUE(cd) << cd.error;
  CarDatas cars;
  ASSERT_TRUE(Json::Read(cd.data, cars, &error)) << error;
  ASSERT_EQ(cars.carDataSlots.size(), 2u);
  const CarDataSlots& first = cars.carDataSlots[0];
  EXPECT_TRUE(first.isCarUnlocked);
  EXPECT_EQ(std::tie(first.carColorIndex, first.wrapIndex, first.windowIndex, first.rimIndex),
            std::make_tuple(1, 0, 2, 3));
  EXPECT_EQ(first.rims,
            (std::vector<bool>{true, false, false, true, false, false, false, false, false, false}));
  EXPECT_EQ(first.carColors.size(), 8u);
  EXPECT_EQ(first.wraps.size(), 10u);
  EXPECT_EQ(first.windows, (std::vector<bool>{true, false, true, false, false, false, false, false}));
  EXPECT_FALSE(cars.carDataSlots[1].isCarUnlocked);
  EXPECT_EQ(Json::Write(cars), cd.data) << "written back byte for byte";
}

}  // namespace
