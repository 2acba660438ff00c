/*
 * Encrypts and decrypts strings with a 32-byte-block Rijndael in CBC mode, and gets derived keys
 * and random bytes from OpenSSL. Strings serve as byte buffers throughout, and failure is reported
 * as an empty optional. The IV is not part of the ciphertext, so decryption must be given the same
 * key and IV that encryption used.
 */
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>

#include "platform/storage/rijndael.h"
#include "platform/storage/storage.h"

namespace Crypto {
namespace {

using Block256 = StorageDetail::Rijndael<8>;

const std::uint8_t* Bytes(std::string_view s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }
std::uint8_t* Bytes(std::string& s) { return reinterpret_cast<std::uint8_t*>(s.data()); }

void SetError(std::string* error, const char* message) {
  if (error) *error = message;
}

}  // namespace

std::optional<std::string> RijndaelEncrypt(std::string_view key, std::string_view iv,
                                           std::string_view plain) {
  if (key.size() != kRijndaelKeySize || iv.size() != kRijndaelBlockSize) return std::nullopt;
  const Block256 cipher(Bytes(key));
  // Padding is added even to full blocks, so the last byte is a pad count every time: 5 bytes get
  // 27 bytes of value 27, and 32 bytes get a whole extra block.
  const std::size_t pad = kRijndaelBlockSize - plain.size() % kRijndaelBlockSize;  // 1..32
  std::string out(plain);
  out.append(pad, static_cast<char>(pad));
  std::uint8_t chain[kRijndaelBlockSize];
  std::copy_n(Bytes(iv), kRijndaelBlockSize, chain);
  for (std::size_t at = 0; at < out.size(); at += kRijndaelBlockSize) {
    std::uint8_t* block = Bytes(out) + at;
    // Mixing in the previous ciphertext block, or the IV for the first, makes equal plain blocks
    // encrypt differently.
    for (std::size_t i = 0; i < kRijndaelBlockSize; ++i) block[i] ^= chain[i];
    cipher.EncryptBlock(block, block);
    std::copy_n(block, kRijndaelBlockSize, chain);
  }
  return out;
}

std::optional<std::string> RijndaelDecrypt(std::string_view key, std::string_view iv,
                                           std::string_view cipherText, std::string* error) {
  if (key.size() != kRijndaelKeySize || iv.size() != kRijndaelBlockSize) {
    SetError(error, "key and IV must be 32 bytes");
    return std::nullopt;
  }
  // Requiring at least one block also guarantees that out.back() below has a byte to read.
  if (cipherText.empty() || cipherText.size() % kRijndaelBlockSize != 0) {
    SetError(error, "ciphertext length is not a positive multiple of 32");
    return std::nullopt;
  }
  const Block256 cipher(Bytes(key));
  std::string out(cipherText.size(), '\0');
  // Points straight at the previous input block without copying it, which works because the output
  // goes to a separate buffer.
  const std::uint8_t* chain = Bytes(iv);
  for (std::size_t at = 0; at < out.size(); at += kRijndaelBlockSize) {
    const std::uint8_t* in = Bytes(cipherText) + at;
    std::uint8_t* block = Bytes(out) + at;
    cipher.DecryptBlock(in, block);
    for (std::size_t i = 0; i < kRijndaelBlockSize; ++i) block[i] ^= chain[i];
    chain = in;
  }
  // The cast keeps bytes above 127 from turning into huge sizes through sign extension.
  const std::size_t pad = static_cast<std::uint8_t>(out.back());
  // This range check comes first, so the loop below cannot index before the start of the output.
  bool padOk = pad >= 1 && pad <= kRijndaelBlockSize;
  for (std::size_t i = 0; padOk && i < pad; ++i)
    padOk = static_cast<std::uint8_t>(out[out.size() - 1 - i]) == pad;
  if (!padOk) {
    SetError(error, "bad padding (wrong password or damaged data)");
    return std::nullopt;
  }
  out.resize(out.size() - pad);
  return out;
}

std::optional<std::string> Pbkdf2HmacSha1(std::string_view password, std::string_view salt, int iterations,
                                          std::size_t length) {
  // OpenSSL takes these lengths as int, so anything larger must be refused before the casts.
  if (password.size() > INT_MAX || salt.size() > INT_MAX || length > INT_MAX || iterations < 1)
    return std::nullopt;
  std::string out(length, '\0');
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), Bytes(salt),
                        static_cast<int>(salt.size()), iterations, EVP_sha1(), static_cast<int>(length),
                        Bytes(out)) != 1)
    return std::nullopt;
  return out;
}

std::optional<std::string> RandomBytes(std::size_t count) {
  if (count > INT_MAX) return std::nullopt;
  std::string out(count, '\0');
  // A count of zero skips the generator and yields an empty string, not a failure.
  if (count > 0 && RAND_bytes(Bytes(out), static_cast<int>(count)) != 1) return std::nullopt;
  return out;
}

}  // namespace Crypto
