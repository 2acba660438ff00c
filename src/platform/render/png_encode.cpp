// PNG writing: rows filtered by "Sub", compressed whole by libdeflate at a fast level. Decal
// pictures are mostly transparent black and flat colour, which this packs well and quickly.
#include <libdeflate.h>

#include <cstring>

#include "platform/render/gpu.h"

namespace {

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data, std::size_t size) {
  Put32(out, static_cast<std::uint32_t>(size));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size) out.insert(out.end(), data, data + size);
  Put32(out, libdeflate_crc32(0, &out[start], size + 4));
}

constexpr int kLevel = 1;

}  // namespace

namespace image {

std::vector<std::uint8_t> EncodePng(const std::uint8_t* pixels, int width, int height, int channels) {
  if (!pixels || width <= 0 || height <= 0 || (channels != 1 && channels != 4)) return {};
  const std::size_t stride = static_cast<std::size_t>(width) * channels;
  std::vector<std::uint8_t> raw((stride + 1) * height);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = pixels + stride * y;
    std::uint8_t* out = &raw[(stride + 1) * y];
    out[0] = 1;  // Sub: each byte minus the same channel of the pixel to its left
    std::memcpy(out + 1, in, static_cast<std::size_t>(channels));
    for (std::size_t i = channels; i < stride; ++i) out[1 + i] = static_cast<std::uint8_t>(in[i] - in[i - channels]);
  }

  libdeflate_compressor* c = libdeflate_alloc_compressor(kLevel);
  if (!c) return {};
  std::vector<std::uint8_t> idat(libdeflate_zlib_compress_bound(c, raw.size()));
  const std::size_t packed = libdeflate_zlib_compress(c, raw.data(), raw.size(), idat.data(), idat.size());
  libdeflate_free_compressor(c);
  if (packed == 0) return {};

  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  png.reserve(packed + 64);
  std::vector<std::uint8_t> ihdr;
  Put32(ihdr, static_cast<std::uint32_t>(width));
  Put32(ihdr, static_cast<std::uint32_t>(height));
  ihdr.push_back(8);                         // bits per channel
  ihdr.push_back(channels == 4 ? 6 : 0);     // RGBA or grey
  ihdr.insert(ihdr.end(), {0, 0, 0});        // deflate, adaptive filtering, no interlace
  Chunk(png, "IHDR", ihdr.data(), ihdr.size());
  Chunk(png, "IDAT", idat.data(), packed);
  Chunk(png, "IEND", nullptr, 0);
  return png;
}

}  // namespace image
