// Profile files come from a disk the game does not control: whatever bytes they hold, decoding
// and reading records must fail cleanly, and what the encoder and writer produce must come back.

#include <cstdint>
#include <cstdlib>

#include "platform/storage/storage.h"
#include "profile/game_data.h"

namespace {




// The field kinds the game records do not use yet.
struct Other {
  float f = 0;
  double d = 0;
  std::string s;
  std::optional<std::int64_t> o;
  std::vector<std::uint16_t> u;
  std::optional<GameData> nested;
  template <class V>
  void Visit(V& v) {
    v("f", f);
    v("d", d);
    v("s", s);
    v("o", o);
    v("u", u);
    v("nested", nested);
  }
};

constexpr std::string_view kPassword = "h4rb0r27";

void Check(bool ok) {
  if (!ok) std::abort();
}

// Reads text into a record; a record that reads must write and read back to the same text.
template <class T>
void ReadRecord(std::string_view json) {
  T record;
  std::string error;
  if (!Json::Read(json, record, &error)) {
    Check(!error.empty());
    return;
  }
  const std::string written = Json::Write(record);
  T again;
  Check(Json::Read(written, again, &error));
  Check(Json::Write(again) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // The input as a profile file.
  ProfileCodec::Result decoded = ProfileCodec::Decode(input, kPassword);
  Check(decoded.ok || !decoded.error.empty());
  if (decoded) {
    ReadRecord<GameData>(decoded.data);
    ReadRecord<CarDatas>(decoded.data);
  }

  // The input as the JSON inside a profile file.
  ReadRecord<GameData>(input);
  ReadRecord<CarDatas>(input);
  ReadRecord<Other>(input);
  if (std::optional<std::string> compact = Json::Compact(input)) Check(Json::Compact(*compact) == compact);
  ProfileCodec::Result file = ProfileCodec::Encode(input, kPassword);
  Check(file.ok);
  ProfileCodec::Result back = ProfileCodec::Decode(file.data, kPassword);
  Check(back.ok && back.data == input);
  return 0;
}
