/*
 * Wraps libdeflate for raw DEFLATE data and CRC-32 checksums, allocating and freeing a codec
 * within each compress or decompress call.
 */
#include <libdeflate.h>

#include "platform/storage/storage.h"

namespace Deflate {

std::string Compress(std::string_view bytes, int level) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(level < 1 ? 1 : level > 12 ? 12 : level);
  // An empty result signals failure, since even empty input compresses to at least one byte.
  if (!c) return {};
  std::string out(libdeflate_deflate_compress_bound(c, bytes.size()), '\0');
  const std::size_t n = libdeflate_deflate_compress(c, bytes.data(), bytes.size(), out.data(), out.size());
  libdeflate_free_compressor(c);
  out.resize(n);
  return out;
}

std::optional<std::string> Decompress(std::string_view bytes, std::size_t maxSize) {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  if (!d) return std::nullopt;
  // The full limit is allocated up front, and data that would expand beyond it fails.
  std::string out(maxSize, '\0');
  std::size_t n = 0;
  // Passing &n permits output shorter than the buffer; with null, libdeflate would demand an exact
  // fill.
  const libdeflate_result r = libdeflate_deflate_decompress(d, bytes.data(), bytes.size(), out.data(), out.size(), &n);
  libdeflate_free_decompressor(d);
  if (r != LIBDEFLATE_SUCCESS) return std::nullopt;
  out.resize(n);
  return out;
}

std::uint32_t Crc32(std::string_view bytes) {
  return libdeflate_crc32(0, bytes.data(), bytes.size());
}

}  // namespace Deflate
