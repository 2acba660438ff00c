// Rijndael block cipher with a 256-bit key, written from the algorithm for any block of Nb
// 32-bit columns. Saves use Nb = 8 (32-byte block); Nb = 4 is AES-256 and lets tests check the
// shared round functions against published AES vectors. Internal to the storage module.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace StorageDetail {

namespace rijndael {

constexpr std::uint8_t XTime(std::uint8_t a) {
  return static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1b : 0x00));
}

constexpr std::uint8_t RotL8(std::uint8_t x, int n) {
  return static_cast<std::uint8_t>((x << n) | (x >> (8 - n)));
}

// S-box from its definition: inverse in GF(2^8), then the affine map.
constexpr std::array<std::uint8_t, 256> MakeSBox() {
  std::array<std::uint8_t, 256> exp{}, log{};
  std::uint8_t x = 1;
  for (int i = 0; i < 255; ++i) {  // 3 generates the multiplicative group
    exp[i] = x;
    log[x] = static_cast<std::uint8_t>(i);
    x = static_cast<std::uint8_t>(x ^ XTime(x));
  }
  std::array<std::uint8_t, 256> box{};
  for (int a = 0; a < 256; ++a) {
    std::uint8_t inv = a == 0 ? 0 : exp[(255 - log[a]) % 255];
    box[a] =
        static_cast<std::uint8_t>(inv ^ RotL8(inv, 1) ^ RotL8(inv, 2) ^ RotL8(inv, 3) ^ RotL8(inv, 4) ^ 0x63);
  }
  return box;
}

constexpr std::array<std::uint8_t, 256> kSBox = MakeSBox();

constexpr std::array<std::uint8_t, 256> MakeInvSBox() {
  std::array<std::uint8_t, 256> inv{};
  for (int a = 0; a < 256; ++a) inv[kSBox[a]] = static_cast<std::uint8_t>(a);
  return inv;
}

constexpr std::array<std::uint8_t, 256> kInvSBox = MakeInvSBox();

constexpr std::uint8_t Mul(std::uint8_t a, std::uint8_t b) {
  std::uint8_t product = 0;
  for (; b != 0; b >>= 1, a = XTime(a))
    if (b & 1) product ^= a;
  return product;
}

// Round tables: what one input byte of row 0 adds to its column after SubBytes and MixColumns
// (and after InvSubBytes and InvMixColumns); other rows are byte rotations of the same word.
// Columns are packed little-endian: row r in bits 8r..8r+7.
constexpr std::array<std::uint32_t, 256> MakeTable(const std::array<std::uint8_t, 256>& box,
                                                   std::array<std::uint8_t, 4> column) {
  std::array<std::uint32_t, 256> table{};
  for (int x = 0; x < 256; ++x) {
    std::uint32_t word = 0;
    for (int r = 0; r < 4; ++r) word |= static_cast<std::uint32_t>(Mul(box[x], column[r])) << (8 * r);
    table[x] = word;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kEncTable = MakeTable(kSBox, {2, 1, 1, 3});
constexpr std::array<std::uint32_t, 256> kDecTable = MakeTable(kInvSBox, {14, 9, 13, 11});

inline std::uint32_t Load(const std::uint8_t* p) {
  return p[0] | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16 |
         static_cast<std::uint32_t>(p[3]) << 24;
}

inline void Store(std::uint32_t w, std::uint8_t* p) {
  for (int r = 0; r < 4; ++r) p[r] = static_cast<std::uint8_t>(w >> (8 * r));
}

inline std::uint8_t Byte(std::uint32_t w, int r) { return static_cast<std::uint8_t>(w >> (8 * r)); }

}  // namespace rijndael

template <int Nb>
class Rijndael {
  static_assert(Nb == 4 || Nb == 8, "block of 128 or 256 bits");

 public:
  static constexpr std::size_t kBlockSize = 4 * Nb;
  static constexpr int kKeyWords = 8;  // Nk
  static constexpr int kRounds = 14;   // max(Nb, Nk) + 6

  explicit Rijndael(const std::uint8_t* key) {
    using namespace rijndael;
    constexpr int total = Nb * (kRounds + 1);
    std::uint8_t w[4 * total];  // expanded key as bytes, word i at 4i
    for (int i = 0; i < 4 * kKeyWords; ++i) w[i] = key[i];
    std::uint8_t rcon = 1;
    for (int i = kKeyWords; i < total; ++i) {
      std::uint8_t t[4];
      for (int j = 0; j < 4; ++j) t[j] = w[4 * (i - 1) + j];
      if (i % kKeyWords == 0) {
        std::uint8_t first = t[0];  // RotWord, SubWord, Rcon
        t[0] = static_cast<std::uint8_t>(kSBox[t[1]] ^ rcon);
        t[1] = kSBox[t[2]];
        t[2] = kSBox[t[3]];
        t[3] = kSBox[first];
        rcon = XTime(rcon);
      } else if (i % kKeyWords == 4) {  // the extra SubWord of 256-bit keys
        for (auto& b : t) b = kSBox[b];
      }
      for (int j = 0; j < 4; ++j) w[4 * i + j] = static_cast<std::uint8_t>(w[4 * (i - kKeyWords) + j] ^ t[j]);
    }
    for (int i = 0; i < total; ++i) {
      enc_[i] = Load(w + 4 * i);
      // The table-driven inverse cipher adds InvMixColumns(round key) in the inner rounds.
      const bool inner = i >= Nb && i < kRounds * Nb;
      dec_[i] = inner ? kDecTable[kSBox[w[4 * i]]] ^ std::rotl(kDecTable[kSBox[w[4 * i + 1]]], 8) ^
                            std::rotl(kDecTable[kSBox[w[4 * i + 2]]], 16) ^
                            std::rotl(kDecTable[kSBox[w[4 * i + 3]]], 24)
                      : enc_[i];
    }
  }

  void EncryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
    using namespace rijndael;
    std::uint32_t s[Nb], t[Nb];
    for (int c = 0; c < Nb; ++c) s[c] = Load(in + 4 * c) ^ enc_[c];
    for (int round = 1; round < kRounds; ++round) {
      const std::uint32_t* k = enc_.data() + round * Nb;
      // SubBytes, ShiftRows and MixColumns at once: row r of column c comes from column c + shift(r).
      for (int c = 0; c < Nb; ++c)
        t[c] = kEncTable[Byte(s[c], 0)] ^ std::rotl(kEncTable[Byte(s[(c + kShift1) % Nb], 1)], 8) ^
               std::rotl(kEncTable[Byte(s[(c + kShift2) % Nb], 2)], 16) ^
               std::rotl(kEncTable[Byte(s[(c + kShift3) % Nb], 3)], 24) ^ k[c];
      for (int c = 0; c < Nb; ++c) s[c] = t[c];
    }
    const std::uint32_t* k = enc_.data() + kRounds * Nb;
    for (int c = 0; c < Nb; ++c) {
      const std::uint32_t w = kSBox[Byte(s[c], 0)] | kSBox[Byte(s[(c + kShift1) % Nb], 1)] << 8 |
                              kSBox[Byte(s[(c + kShift2) % Nb], 2)] << 16 |
                              static_cast<std::uint32_t>(kSBox[Byte(s[(c + kShift3) % Nb], 3)]) << 24;
      Store(w ^ k[c], out + 4 * c);
    }
  }

  void DecryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
    using namespace rijndael;
    std::uint32_t s[Nb], t[Nb];
    const std::uint32_t* last = dec_.data() + kRounds * Nb;
    for (int c = 0; c < Nb; ++c) s[c] = Load(in + 4 * c) ^ last[c];
    for (int round = kRounds - 1; round >= 1; --round) {
      const std::uint32_t* k = dec_.data() + round * Nb;
      // Row r of column c comes from column c - shift(r).
      for (int c = 0; c < Nb; ++c)
        t[c] = kDecTable[Byte(s[c], 0)] ^ std::rotl(kDecTable[Byte(s[(c + Nb - kShift1) % Nb], 1)], 8) ^
               std::rotl(kDecTable[Byte(s[(c + Nb - kShift2) % Nb], 2)], 16) ^
               std::rotl(kDecTable[Byte(s[(c + Nb - kShift3) % Nb], 3)], 24) ^ k[c];
      for (int c = 0; c < Nb; ++c) s[c] = t[c];
    }
    for (int c = 0; c < Nb; ++c) {
      const std::uint32_t w = kInvSBox[Byte(s[c], 0)] | kInvSBox[Byte(s[(c + Nb - kShift1) % Nb], 1)] << 8 |
                              kInvSBox[Byte(s[(c + Nb - kShift2) % Nb], 2)] << 16 |
                              static_cast<std::uint32_t>(kInvSBox[Byte(s[(c + Nb - kShift3) % Nb], 3)]) << 24;
      Store(w ^ dec_[c], out + 4 * c);
    }
  }

 private:
  // Row shift offsets: 0,1,2,3 for 128-bit blocks, 0,1,3,4 for 256-bit blocks.
  static constexpr int kShift1 = 1;
  static constexpr int kShift2 = Nb == 8 ? 3 : 2;
  static constexpr int kShift3 = Nb == 8 ? 4 : 3;

  std::array<std::uint32_t, Nb*(kRounds + 1)> enc_{};  // round keys, one word per column
  std::array<std::uint32_t, Nb*(kRounds + 1)> dec_{};  // the same, adjusted for the inverse cipher
};

}  // namespace StorageDetail
