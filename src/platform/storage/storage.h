// Storage: the save-file store and the profile file encoding, plus the pieces they are built from
// (Base64, deflate, Rijndael with a 256-bit block, PBKDF2, random bytes, JSON records).
// Byte strings are carried in std::string. Nothing here throws; failures come back as values.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/json_limits.h"

// ---------------------------------------------------------------------------------------------
// Base64, standard alphabet with "=" padding and no line breaks.
namespace Base64 {
// Encodes bytes as Base64 text.
std::string Encode(std::string_view bytes);
// Decodes Base64 text; nullopt for a bad length, a foreign character, misplaced padding or
// non-zero bits after the last character.
std::optional<std::string> Decode(std::string_view text);
}  // namespace Base64

// ---------------------------------------------------------------------------------------------
// Raw deflate (RFC 1951) and CRC-32, for short texts that travel compressed.
namespace Deflate {
// Compresses at `level`, 1 (fastest) to 12 (smallest).
std::string Compress(std::string_view bytes, int level = 9);
// Inflates; nullopt for a broken stream or one that would inflate beyond maxSize bytes.
std::optional<std::string> Decompress(std::string_view bytes, std::size_t maxSize);
// The CRC-32 of zlib and PNG.
std::uint32_t Crc32(std::string_view bytes);
}  // namespace Deflate

// ---------------------------------------------------------------------------------------------
// Cryptographic building blocks.
namespace Crypto {
inline constexpr std::size_t kRijndaelBlockSize = 32;  // 256-bit block (not AES)
inline constexpr std::size_t kRijndaelKeySize = 32;    // 256-bit key

// Rijndael-256/256 in CBC mode with PKCS#7 padding; nullopt when key or IV is not 32 bytes.
std::optional<std::string> RijndaelEncrypt(std::string_view key, std::string_view iv, std::string_view plain);
// Reverses RijndaelEncrypt; nullopt (with a reason in *error) for a bad key/IV size, a length
// that is not a positive multiple of 32, or bad padding.
std::optional<std::string> RijndaelDecrypt(std::string_view key, std::string_view iv, std::string_view cipher,
                                           std::string* error = nullptr);
// PBKDF2 with HMAC-SHA1 (RFC 2898); nullopt when the library refuses the parameters.
std::optional<std::string> Pbkdf2HmacSha1(std::string_view password, std::string_view salt, int iterations,
                                          std::size_t length);
// Bytes from the cryptographic random source; nullopt when it fails.
std::optional<std::string> RandomBytes(std::size_t count);
}  // namespace Crypto

// ---------------------------------------------------------------------------------------------
// The profile file encoding: JSON inside BOM + Base64, encrypted with a password-derived key,
// salt and IV stored in front, all wrapped in BOM + Base64 again.
namespace ProfileCodec {
struct Result {
  bool ok = false;
  std::string data;   // file bytes (Encode) or JSON text (Decode) when ok
  std::string error;  // why not, when !ok
  explicit operator bool() const { return ok; }
};
// JSON text -> file bytes, with fresh salt and IV each call.
Result Encode(std::string_view json, std::string_view password);
// File bytes -> JSON text; every malformed input is a failure with a reason.
Result Decode(std::string_view file, std::string_view password);
}  // namespace ProfileCodec

// ---------------------------------------------------------------------------------------------
// JSON records. A record describes its fields once:
//   template <class V> void Visit(V& v) { v("playerMoney", playerMoney); ... }
// Supported field types: bool, integers (range-checked on read), float, double, std::string,
// records, std::vector and std::optional of any of these, and std::map from text to any of these.
// Text larger than kMaxBytes or nested deeper than kMaxDepth is refused before it is parsed: every
// file the game reads is far inside both, and a hostile one cannot exhaust memory or the stack.
namespace Json {
// The caps live in core, which the preference store reads with too.
using JsonLimits::kMaxBytes;
using JsonLimits::kMaxDepth;
using JsonLimits::WithinLimits;

namespace detail {

// Builds one JSON document; non-template so the JSON library stays out of this header.
class WriterCore {
 public:
  WriterCore();
  ~WriterCore();
  WriterCore(const WriterCore&) = delete;
  WriterCore& operator=(const WriterCore&) = delete;
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  void Key(std::string_view key);  // names the next value inside an object
  void Null();
  void Bool(bool value);
  void Int(std::int64_t value);
  void UInt(std::uint64_t value);
  void Float(float value);  // shortest text that reads back as the same float
  void Double(double value);
  void String(std::string_view value);
  std::string Text() const;  // compact JSON
 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A cursor over a parsed document: a stack of values starting at the root. Errors name the path.
class ReaderCore {
 public:
  ReaderCore();
  ~ReaderCore();
  ReaderCore(const ReaderCore&) = delete;
  ReaderCore& operator=(const ReaderCore&) = delete;
  bool Parse(std::string_view text, std::string_view source = {});  // source names the file in errors
  bool IsNull() const;
  bool ExpectObject();
  bool MemberKeys(std::vector<std::string>& keys);  // the object's keys in file order
  bool EnterMember(std::string_view key);  // false when the key is absent (not an error)
  bool ExpectArray(std::size_t& size);
  void EnterElement(std::size_t index);
  void Leave();
  bool GetBool(bool& out);
  bool GetInt(std::int64_t& out, std::int64_t min, std::int64_t max);
  bool GetUInt(std::uint64_t& out, std::uint64_t max);
  bool GetFloat(float& out);
  bool GetDouble(double& out);
  bool GetString(std::string& out);
  const std::string& Error() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsTextMap : std::false_type {};
template <class T, class C, class A>
struct IsTextMap<std::map<std::string, T, C, A>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

struct Probe {
  template <class F>
  void operator()(std::string_view, F&) {}
};
template <class T>
concept Record = std::is_class_v<T> && requires(T& t, Probe& p) {
  t.Visit(p);
};

template <class T>
inline constexpr bool kUnsupported = false;

template <class T>
void WriteValue(WriterCore& w, const T& value);

struct WriteVisitor {
  WriterCore& w;
  template <class F>
  void operator()(std::string_view key, const F& field) {
    w.Key(key);
    WriteValue(w, field);
  }
};

template <class T>
void WriteValue(WriterCore& w, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    w.Bool(value);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    w.Int(value);
  } else if constexpr (std::is_integral_v<T>) {
    w.UInt(value);
  } else if constexpr (std::is_same_v<T, float>) {
    w.Float(value);
  } else if constexpr (std::is_same_v<T, double>) {
    w.Double(value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    w.String(value);
  } else if constexpr (IsOptional<T>::value) {
    if (value)
      WriteValue(w, *value);
    else
      w.Null();
  } else if constexpr (IsVector<T>::value) {
    w.BeginArray();
    for (const auto& element : value) WriteValue<typename T::value_type>(w, element);
    w.EndArray();
  } else if constexpr (IsTextMap<T>::value) {
    w.BeginObject();
    for (const auto& [key, element] : value) {
      w.Key(key);
      WriteValue<typename T::mapped_type>(w, element);
    }
    w.EndObject();
  } else if constexpr (Record<T>) {
    w.BeginObject();
    WriteVisitor visitor{w};
    // Visit only reads the fields when handed a writer.
    const_cast<T&>(value).Visit(visitor);
    w.EndObject();
  } else {
    static_assert(kUnsupported<T>, "type has no JSON form");
  }
}

// skipped: read leniently, a record's field that does not read keeps its value and its error is
// added there; nullptr: the first bad field fails the read.
template <class T>
bool ReadValue(ReaderCore& r, T& value, std::vector<std::string>* skipped = nullptr);

struct ReadVisitor {
  ReaderCore& r;
  std::vector<std::string>* skipped = nullptr;
  bool ok = true;
  template <class F>
  void operator()(std::string_view key, F& field) {
    if (!ok || !r.EnterMember(key)) return;
    if (skipped) {
      F kept = field;
      if (!ReadValue(r, field, skipped)) {
        field = std::move(kept);
        skipped->push_back(r.Error());
      }
    } else {
      ok = ReadValue(r, field);
    }
    r.Leave();
  }
};

template <class T>
bool ReadValue(ReaderCore& r, T& value, std::vector<std::string>* skipped) {
  if constexpr (std::is_same_v<T, bool>) {
    return r.GetBool(value);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    std::int64_t v = 0;
    if (!r.GetInt(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max())) return false;
    value = static_cast<T>(v);
    return true;
  } else if constexpr (std::is_integral_v<T>) {
    std::uint64_t v = 0;
    if (!r.GetUInt(v, std::numeric_limits<T>::max())) return false;
    value = static_cast<T>(v);
    return true;
  } else if constexpr (std::is_same_v<T, float>) {
    return r.GetFloat(value);
  } else if constexpr (std::is_same_v<T, double>) {
    return r.GetDouble(value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return r.GetString(value);
  } else if constexpr (IsOptional<T>::value) {
    if (r.IsNull()) {
      value.reset();
      return true;
    }
    if (!value) value.emplace();
    return ReadValue(r, *value, skipped);
  } else if constexpr (IsVector<T>::value) {
    if (r.IsNull()) {  // a missing array reads as no array
      value.clear();
      return true;
    }
    std::size_t size = 0;
    if (!r.ExpectArray(size)) return false;
    value.resize(size);
    for (std::size_t i = 0; i < size; ++i) {
      r.EnterElement(i);
      bool ok;
      if constexpr (std::is_same_v<typename T::value_type, bool>) {
        bool element = value[i];
        ok = ReadValue(r, element);
        value[i] = element;
      } else {
        ok = ReadValue(r, value[i], skipped);
      }
      r.Leave();
      if (!ok) return false;
    }
    return true;
  } else if constexpr (IsTextMap<T>::value) {
    std::vector<std::string> keys;
    if (!r.MemberKeys(keys)) return false;
    value.clear();
    for (const std::string& key : keys) {
      r.EnterMember(key);
      typename T::mapped_type element{};
      const bool ok = ReadValue(r, element);
      r.Leave();
      if (!ok) return false;
      value.insert_or_assign(key, std::move(element));
    }
    return true;
  } else if constexpr (Record<T>) {
    if (r.IsNull()) return true;  // a missing reference leaves the record as it is
    if (!r.ExpectObject()) return false;
    ReadVisitor visitor{r, skipped};
    value.Visit(visitor);
    return visitor.ok;
  } else {
    static_assert(kUnsupported<T>, "type has no JSON form");
  }
}

// Whole file as text; nullopt (error names the file) when missing or unreadable.
std::optional<std::string> ReadText(const std::string& path, std::string* error);

template <class T>
bool ReadInto(ReaderCore& r, T& record, std::string* error, std::vector<std::string>* skipped = nullptr) {
  T copy = record;  // a failed read leaves the caller's record untouched
  if (!ReadValue(r, copy, skipped)) {
    if (error) *error = r.Error();
    return false;
  }
  record = std::move(copy);
  return true;
}

}  // namespace detail

// Compact JSON of a record: fields in visit order, no whitespace.
template <class T>
std::string Write(const T& record) {
  detail::WriterCore w;
  detail::WriteValue(w, record);
  return w.Text();
}

// Reads JSON text into a record. Keys may come in any order; unknown keys are ignored; a missing
// key keeps the field's current value. On failure the record is unchanged and *error says why.
template <class T>
bool Read(std::string_view text, T& record, std::string* error = nullptr) {
  detail::ReaderCore r;
  if (!r.Parse(text)) {
    if (error) *error = r.Error();
    return false;
  }
  return detail::ReadInto(r, record, error);
}

// Read() that keeps what is sound: a field of a record with the wrong type or out of range keeps
// its current value and its error joins *skipped; only text that does not parse, or a root of the
// wrong kind, fails.
template <class T>
bool ReadLenient(std::string_view text, T& record, std::vector<std::string>& skipped, std::string* error = nullptr) {
  detail::ReaderCore r;
  if (!r.Parse(text)) {
    if (error) *error = r.Error();
    return false;
  }
  return detail::ReadInto(r, record, error, &skipped);
}

// Read() from a file, for content catalogues; errors name the file.
template <class T>
bool ReadFile(const std::string& path, T& record, std::string* error = nullptr) {
  std::optional<std::string> text = detail::ReadText(path, error);
  if (!text) return false;
  detail::ReaderCore r;
  if (!r.Parse(*text, path)) {
    if (error) *error = r.Error();
    return false;
  }
  return detail::ReadInto(r, record, error);
}

// Checks that text is JSON and returns it compact, keys in their original order.
std::optional<std::string> Compact(std::string_view text, std::string* error = nullptr);

}  // namespace Json

// ---------------------------------------------------------------------------------------------
// The save-file store: records saved by identifier as profile-encoded files in one folder.
class SaveFileStore {
 public:
  // What the last Load or LoadText found.
  enum class LoadStatus {
    Loaded,
    Missing,     // no file: the first run
    NoPassword,  // nothing read; the file was left alone
    Unreadable,  // a file is there but cannot be read (or set aside): it must not be saved over
    SetAside,    // it did not decode or parse, or was too large; moved aside, the id is free
  };
  // Files larger than this are not profile files and are set aside unread.
  static constexpr std::size_t kMaxFileBytes = 1 << 20;

  SaveFileStore();  // the persistent data folder
  explicit SaveFileStore(std::string folder);

  // Password of the encoding; loads and saves fail until one is set (an empty one sets none).
  void SetPassword(std::string_view password);
  LoadStatus lastLoad() const { return lastLoad_; }
  const std::string& Folder() const { return folder_; }
  // <folder>/<id>
  std::string PathOf(std::string_view id) const;
  // Whether a file is stored under id.
  bool Exists(std::string_view id) const;

  // Encodes the record and replaces <folder>/<id> atomically; false (logged) on failure.
  template <class T>
  bool Save(std::string_view id, const T& record) {
    return SaveText(id, Json::Write(record));
  }
  // Reads the record stored under id; false when missing or unreadable (see lastLoad()). A file
  // that does not decode or parse is moved aside to <id>.corrupt (then <id>.corrupt.1, .2, ...:
  // earlier copies are kept) and the record keeps its values. With `skipped`, fields that do not
  // read keep their values and are listed there instead of failing the file.
  template <class T>
  bool Load(std::string_view id, T& record, std::vector<std::string>* skipped = nullptr) {
    std::optional<std::string> json = LoadText(id);
    if (!json) return false;
    std::string error;
    if (skipped ? Json::ReadLenient(*json, record, *skipped, &error) : Json::Read(*json, record, &error)) return true;
    SetAside(id, error);
    return false;
  }

  // Save() and Load() on JSON text.
  bool SaveText(std::string_view id, std::string_view json);
  std::optional<std::string> LoadText(std::string_view id);

  // Removes the temporary files a save killed half-way left beside <id> (those of processes that
  // no longer run); returns how many.
  int RemoveLeftovers(std::string_view id) const;

 private:
  void SetAside(std::string_view id, std::string_view reason);

  std::string folder_;
  std::optional<std::string> password_;
  LoadStatus lastLoad_ = LoadStatus::Missing;
};
