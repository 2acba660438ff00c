/*
 * Wraps JSON text into the encrypted profile format and unwraps it again. Encode adds a BOM and
 * Base64, encrypts under a key derived from the password and a fresh salt, then puts salt and IV
 * in front and repeats BOM and Base64. Decode undoes these layers in reverse order, and the first
 * step that fails ends either call with a reason.
 */
#include "platform/storage/storage.h"

namespace ProfileCodec {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::size_t kSaltSize = 32;
// The count is not stored in the file, so changing it derives another key and existing files no
// longer decrypt.
constexpr int kIterations = 4;  // what existing files were written with

std::string_view SkipBom(std::string_view s) { return s.starts_with(kBom) ? s.substr(kBom.size()) : s; }

// An editor or a copy through a text tool may add a line break at the end; it is not data.
std::string_view TrimEnd(std::string_view s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

Result Fail(std::string message) { return Result{false, {}, std::move(message)}; }

}  // namespace

Result Encode(std::string_view json, std::string_view password) {
  std::string inner(kBom);
  inner += json;
  const std::string plain = Base64::Encode(inner);
  std::optional<std::string> salt = Crypto::RandomBytes(kSaltSize);
  std::optional<std::string> iv = Crypto::RandomBytes(Crypto::kRijndaelBlockSize);
  if (!salt || !iv) return Fail("no random bytes for salt and IV");
  std::optional<std::string> key =
      Crypto::Pbkdf2HmacSha1(password, *salt, kIterations, Crypto::kRijndaelKeySize);
  if (!key) return Fail("key derivation failed");
  std::optional<std::string> cipher = Crypto::RijndaelEncrypt(*key, *iv, plain);
  if (!cipher) return Fail("encryption failed");
  // Decode cuts by these fixed offsets: salt at 0, IV at 32, ciphertext from 64. For "{}", 5 bytes
  // with BOM become 8 Base64 characters, padded to 32, so outer is 96 bytes and the file 3 + 128 =
  // 131.
  std::string outer = *salt + *iv + *cipher;
  return Result{true, std::string(kBom) + Base64::Encode(outer), {}};
}

Result Decode(std::string_view file, std::string_view password) {
  std::optional<std::string> outer = Base64::Decode(TrimEnd(SkipBom(file)));
  if (!outer) return Fail("outer layer is not Base64");
  const std::size_t head = kSaltSize + Crypto::kRijndaelBlockSize;
  // Exactly 64 bytes means no ciphertext; 65 passes here but RijndaelDecrypt refuses it as no
  // multiple of 32.
  if (outer->size() <= head) return Fail("too short to hold salt, IV and ciphertext");
  const std::string_view bytes(*outer);
  std::optional<std::string> key =
      Crypto::Pbkdf2HmacSha1(password, bytes.substr(0, kSaltSize), kIterations, Crypto::kRijndaelKeySize);
  if (!key) return Fail("key derivation failed");
  std::string why;
  std::optional<std::string> plain = Crypto::RijndaelDecrypt(
      *key, bytes.substr(kSaltSize, Crypto::kRijndaelBlockSize), bytes.substr(head), &why);
  if (!plain) return Fail("cannot decrypt: " + why);
  // A wrong key whose output happens to end in valid padding is normally caught here.
  std::optional<std::string> inner = Base64::Decode(TrimEnd(*plain));
  if (!inner) return Fail("inner layer is not Base64");
  return Result{true, std::string(SkipBom(*inner)), {}};
}

}  // namespace ProfileCodec
