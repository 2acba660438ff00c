// Cross-check of our Rijndael-256 CBC against libmcrypt's "rijndael-256" over random inputs.
// libmcrypt does no padding, so it is fed the PKCS#7-padded plaintext.

#include <gtest/gtest.h>
#include <mcrypt.h>

#include <fstream>
#include <random>
#include <sstream>

#include "platform/storage/storage.h"

namespace {

// Key, IV and data are taken by value because libmcrypt wants writable buffers and turns the data
// in place; the result is as long as the input, padding included. A failed setup comes back as
// text beginning with "mcrypt:", which then shows up in the failed comparison of the random test.
std::string McryptCbc(std::string key, std::string iv, std::string data, bool encrypt) {
  char algorithm[] = "rijndael-256";
  char mode[] = "cbc";
  MCRYPT td = mcrypt_module_open(algorithm, nullptr, mode, nullptr);
  if (td == MCRYPT_FAILED) return "mcrypt: cannot open rijndael-256";
  if (mcrypt_generic_init(td, key.data(), static_cast<int>(key.size()), iv.data()) < 0) {
    mcrypt_module_close(td);
    return "mcrypt: cannot init";
  }
  if (!data.empty()) {
    if (encrypt)
      mcrypt_generic(td, data.data(), static_cast<int>(data.size()));
    else
      mdecrypt_generic(td, data.data(), static_cast<int>(data.size()));
  }
  mcrypt_generic_deinit(td);
  mcrypt_module_close(td);
  return data;
}

TEST(RijndaelAgainstMcrypt, AgreesOnRandomKeysIvsAndLengths) {
  // The fixed seed gives the same 1000 rounds on every run, so a reported round can be reproduced.
  std::mt19937 rng(20240601);
  auto bytes = [&](std::size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
  };
  for (int round = 0; round < 1000; ++round) {
    const std::string key = bytes(32), iv = bytes(32), plain = bytes(rng() % 300);
    // The padding is 1 to 32 bytes, each holding the count. A length of 45 leaves 13 over and gets
    // 19, making 64; a length of 64 gets a whole extra block of 32.
    const std::size_t pad = 32 - plain.size() % 32;
    const std::string padded = plain + std::string(pad, static_cast<char>(pad));

    std::optional<std::string> ours = Crypto::RijndaelEncrypt(key, iv, plain);
    ASSERT_TRUE(ours);
    ASSERT_EQ(*ours, McryptCbc(key, iv, padded, true)) << "round " << round << ", length " << plain.size();
    ASSERT_EQ(McryptCbc(key, iv, *ours, false), padded);
    ASSERT_EQ(Crypto::RijndaelDecrypt(key, iv, *ours), plain);
  }
}

// The committed game data fixture, opened with libmcrypt doing the decryption.
TEST(RijndaelAgainstMcrypt, OpensTheCommittedFixture) {
  std::ifstream in(std::string(GAME_TEST_DATA_DIR) + "/storage/gd_fixture", std::ios::binary);
  std::stringstream file;
  file << in.rdbuf();
  const std::string bom = "\xEF\xBB\xBF";
  ASSERT_TRUE(file.str().starts_with(bom));
  const std::string outer = Base64::Decode(file.str().substr(3)).value();
  // The outer layer starts with 32 bytes of salt and 32 of IV; the ciphertext begins at 64.
  const std::string key = Crypto::Pbkdf2HmacSha1("h4rb0r27", outer.substr(0, 32), 4, 32).value();
  std::string plain = McryptCbc(key, outer.substr(32, 32), outer.substr(64), false);
  ASSERT_FALSE(plain.empty());
  // The last byte gives the number of padding bytes to drop. The cast keeps it from being negative
  // where char is signed, and back() needs the check for empty text above.
  plain.resize(plain.size() - static_cast<unsigned char>(plain.back()));
  EXPECT_EQ(Base64::Decode(plain),
            bom + R"({"ownedCarIndex":2,"playerMoney":15300,"unlockedLevel":7,"isRemovedAds":false})");
}

}  // namespace
