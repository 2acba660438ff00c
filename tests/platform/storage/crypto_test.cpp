/*
 * Checks key derivation, random bytes and Rijndael encryption against known answers, round trips
 * and malformed input. Binary data is written as hex in the tables and converted on the way in or
 * out, so a mismatch prints readably. The block cipher is tested first by itself, through the
 * internal template, and then in CBC mode with padding through the public Crypto calls. Those
 * calls report failure with an empty optional, and decryption can also give a reason as text.
 */
#include <gtest/gtest.h>

#include "platform/storage/rijndael.h"
#include "platform/storage/storage.h"

namespace {

// The bytes are read as unsigned char, since a negative value would index outside `digits`.
std::string Hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Takes two digits at a time and drops an odd one at the end. std::stoi throws if a pair does not
// start with a hex digit.
std::string Unhex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

// Bytes in arithmetic progression, wrapping at 256. Counting(0xff, 32, -1) gives ff, fe and so on
// down to e0.
std::string Counting(int from, int count, int step = 1) {
  std::string out;
  for (int i = 0; i < count; ++i) out += static_cast<char>(from + i * step);
  return out;
}

// --- PBKDF2 -----------------------------------------------------------------------------------

TEST(Pbkdf2HmacSha1, MatchesRfc6070) {
  struct Case {
    std::string password, salt;
    int iterations;
    std::size_t length;
    const char* key;
  };
  // SHA-1 yields 20 bytes, so the 25-byte key needs a second block, cut short. The strings with a
  // NUL inside are built with explicit lengths, as a plain literal would end at the NUL.
  const Case cases[] = {
      {"password", "salt", 1, 20, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
      {"password", "salt", 2, 20, "ea600e44311f192490414fa62d3027f05da0c066"},
      {"password", "salt", 4096, 20, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
       "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16, "56fa6aa75548099dcc37d7f03425e0c3"},
  };
  for (const Case& c : cases) {
    std::optional<std::string> key = Crypto::Pbkdf2HmacSha1(c.password, c.salt, c.iterations, c.length);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(Hex(*key), c.key) << c.password << " " << c.iterations;
  }
  // Zero iterations are refused and give no key.
  EXPECT_FALSE(Crypto::Pbkdf2HmacSha1("p", "s", 0, 32).has_value());
}

TEST(RandomBytes, GivesTheCountAskedForAndDiffers) {
  std::optional<std::string> a = Crypto::RandomBytes(32), b = Crypto::RandomBytes(32);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->size(), 32u);
  // Two honest draws of 32 bytes agree with a chance of 1 in 2^256, so equality means the
  // generator repeats itself.
  EXPECT_NE(*a, *b);
  EXPECT_EQ(Crypto::RandomBytes(0), std::string());
}

// --- Rijndael ---------------------------------------------------------------------------------

struct BlockVector {
  std::string key, plain, cipher;  // hex
};

// Nb counts the block in 32-bit words: 4 is 16 bytes and 8 is 32. The key is 32 bytes either way.
// Decryption starts from the computed output, so it checks that the two directions are inverses.
template <int Nb>
void CheckBlock(const BlockVector& v) {
  const std::string key = Unhex(v.key), plain = Unhex(v.plain);
  const StorageDetail::Rijndael<Nb> cipher(reinterpret_cast<const std::uint8_t*>(key.data()));
  std::string out(plain.size(), '\0'), back(plain.size(), '\0');
  cipher.EncryptBlock(reinterpret_cast<const std::uint8_t*>(plain.data()),
                      reinterpret_cast<std::uint8_t*>(out.data()));
  EXPECT_EQ(Hex(out), v.cipher);
  cipher.DecryptBlock(reinterpret_cast<const std::uint8_t*>(out.data()),
                      reinterpret_cast<std::uint8_t*>(back.data()));
  EXPECT_EQ(back, plain);
}

// With a 128-bit block and 256-bit key the same code is AES-256: FIPS-197 C.3 and SP 800-38A F.1.5
// check the key schedule and round functions shared with the 256-bit block.
TEST(Rijndael, Block128MatchesPublishedAes256Vectors) {
  CheckBlock<4>({"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
                 "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"});
  CheckBlock<4>({"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
                 "6bc1bee22e409f96e93d7e117393172a", "f3eed1bdb5d2a03c064b5a7e3db181f8"});
}

// 256-bit block vectors produced by libmcrypt's "rijndael-256" (see rijndael_mcrypt_check.cpp).
TEST(Rijndael, Block256MatchesPinnedVectors) {
  CheckBlock<8>({"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
                 "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
                 "623d2bd4ca3796dc3d02ecf2f37fb637fd3da58509cebb67ab9265b04db51e7d"});
  CheckBlock<8>({std::string(64, '0'), std::string(64, '0'),
                 "c6227e7740b7e53b5cb77865278eab0726f62366d9aabad908936123a1fc8af3"});
}

TEST(Rijndael, CbcWithPaddingMatchesPinnedVectors) {
  const std::string key = Counting(0xff, 32, -1), iv = Counting(0x80, 32);
  struct Case {
    std::string plain;
    const char* cipher;
  };
  const Case cases[] = {
      {"player profile", "9e7b1c71c177f0b2e6f0b97a2b6293438ded1b21c6761679dd7364542fdcc1ba"},
      {std::string(32, 'A'),  // a whole block of plaintext gains a whole block of padding
       "0c38719d6a849bb6e5a94d7b6f5b1674882f07de4ee0a6073f037059fed2b3b1"
       "b8c9f6b5d6d45fe567a9cb3b7e464903e4a308a707a236dad6eac4c5d6f0dabd"},
  };
  for (const Case& c : cases) {
    // "player profile" is 14 bytes, so 18 padding bytes of value 18 fill the 32-byte block.
    EXPECT_EQ(Hex(Crypto::RijndaelEncrypt(key, iv, c.plain).value()), c.cipher);
    EXPECT_EQ(Crypto::RijndaelDecrypt(key, iv, Unhex(c.cipher)), c.plain);
  }
}

TEST(Rijndael, CbcRoundTripsAndPadsToWholeBlocks) {
  const std::string key = Counting(3, 32, 7), iv = Counting(5, 32, 11);
  std::string plain;
  for (int n = 0; n <= 100; ++n) {
    std::optional<std::string> cipher = Crypto::RijndaelEncrypt(key, iv, plain);
    ASSERT_TRUE(cipher);
    // Padding is added even to whole blocks: 0 and 31 bytes give 32, while 32 bytes give 64.
    EXPECT_EQ(cipher->size(), (plain.size() / 32 + 1) * 32);
    EXPECT_EQ(Crypto::RijndaelDecrypt(key, iv, *cipher), plain);
    plain += static_cast<char>(n);
  }
}

TEST(Rijndael, DecryptRejectsBadInputWithReason) {
  const std::string key(32, 'k'), iv(32, 'i');
  const std::string good = Crypto::RijndaelEncrypt(key, iv, "some text").value();
  // Encrypting chosen final blocks gives every kind of broken padding after decryption.
  auto withLastBlock = [&](const std::string& block) {
    // A 32-byte block encrypts to 64 bytes, the second half being padding. In CBC the first block
    // depends just on the key, the IV and its own plaintext, so it still decrypts to `block` when
    // left alone.
    std::string raw = Crypto::RijndaelEncrypt(key, iv, block).value();
    return raw.substr(0, 32);  // drop the padding block: the chosen block is now the last
  };
  struct Case {
    std::string cipher;
    const char* reason;
  };
  // The last byte tells how many padding bytes there are, from 1 to 32, and all of them must hold
  // that number. So 0 and 33 are out of range, 01 02 lacks a second 02, and 04 03 03 lacks a third
  // 03.
  const Case cases[] = {
      {"", "multiple of 32"},
      {good.substr(0, 31), "multiple of 32"},
      {good + "x", "multiple of 32"},
      {withLastBlock(std::string(31, 'a') + '\0'), "padding"},    // pad byte 0
      {withLastBlock(std::string(31, 'a') + '\x21'), "padding"},  // pad byte 33
      {withLastBlock(std::string(30, 'a') + "\x01\x02"), "padding"},
      {withLastBlock(std::string(29, 'a') + "\x04\x03\x03"), "padding"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Crypto::RijndaelDecrypt(key, iv, c.cipher, &error).has_value());
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  // A full block of padding (32 x 0x20) is valid and leaves nothing.
  EXPECT_EQ(Crypto::RijndaelDecrypt(key, iv, withLastBlock(std::string(32, '\x20'))), "");
  // A key or IV of 31 bytes is refused, not filled up.
  EXPECT_FALSE(Crypto::RijndaelEncrypt(key.substr(1), iv, "x").has_value());
  EXPECT_FALSE(Crypto::RijndaelDecrypt(key, iv.substr(1), good).has_value());
}

}  // namespace
