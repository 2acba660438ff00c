// Image decoding and PNG encoding. stb is compiled here, once, so the game needs no stb library.
// PNG rows are compressed by zlib: about eight times faster than stb's own deflate, and smaller.
#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "platform/render/gpu.h"

namespace {
// stb frees the result with free().
unsigned char* ZlibCompress(unsigned char* data, int length, int* outLength, int) {
  uLongf size = compressBound(static_cast<uLong>(length));
  auto* out = static_cast<unsigned char*>(std::malloc(size));
  if (!out || compress2(out, &size, data, static_cast<uLong>(length), 3) != Z_OK) {
    std::free(out);
    return nullptr;
  }
  *outLength = static_cast<int>(size);
  return out;
}
}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#define STBIW_ZLIB_COMPRESS ZlibCompress
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace image {

bool Decode(const std::uint8_t* bytes, std::size_t size, int& width, int& height, std::vector<std::uint8_t>& rgba) {
  if (!bytes || size == 0 || size > 0x7fffffff) return false;
  int channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(bytes, static_cast<int>(size), &width, &height, &channels, 4);
  if (!pixels) return false;
  rgba.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
  stbi_image_free(pixels);
  return true;
}

std::vector<std::uint8_t> EncodePng(const std::uint8_t* pixels, int width, int height, int channels) {
  // One filter (difference to the left pixel) for every row: flat decal and UI pictures pack
  // as well as with per-row choice, at a fraction of the time.
  stbi_write_force_png_filter = 1;
  int length = 0;
  unsigned char* png = stbi_write_png_to_mem(pixels, width * channels, width, height, channels, &length);
  if (!png) return {};
  std::vector<std::uint8_t> out(png, png + length);
  STBIW_FREE(png);
  return out;
}

}  // namespace image
