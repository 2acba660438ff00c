// Pictures come from outside the game too (a decal shared by someone, a damaged download): whatever
// the bytes, decoding must fail cleanly or give an image inside the caps, and what decodes must
// come back the same through both PNG writers.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/render/render.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Texture2D texture(1, 1);
  if (!texture.LoadImage(std::string_view(reinterpret_cast<const char*>(data), size))) {
    Check(texture.width() == 1 && texture.height() == 1);
    return 0;
  }
  const std::size_t pixels = static_cast<std::size_t>(texture.width()) * texture.height();
  Check(texture.width() > 0 && texture.height() > 0 && pixels <= 4096u * 4096u);
  Check(texture.GetRawTextureData().size() == pixels * 4);
  if (pixels <= 256 * 256) {
    Texture2D again(1, 1);
    Check(again.LoadImage(texture.EncodeToPNG()));
    Check(again.GetRawTextureData() == texture.GetRawTextureData());
    // The decal texture's packing too: any picture, sparse or not, comes back the same.
    Texture2D sparse(1, 1);
    Check(sparse.LoadImage(texture.EncodeToSparsePNG()));
    Check(sparse.GetRawTextureData() == texture.GetRawTextureData());
  }
  return 0;
}
