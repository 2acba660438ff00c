// PNG writing: rows filtered by "Sub", compressed whole by libdeflate at a fast level; and a
// packing for pictures that are mostly transparent black and flat colour (a decal texture), which
// never searches: rows of zeros cost next to nothing and runs of equal bytes become distance-1
// matches in one fixed-code deflate block.
#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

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

// A deflate bit stream, codes least significant bit first, into a buffer sized for the worst case
// (written four bytes at a time; the caller trims it to `size`).
struct Bits {
  std::uint8_t* out;
  std::size_t size = 0;
  std::uint64_t acc = 0;
  int count = 0;
  void Put(std::uint32_t value, int n) {
    acc |= static_cast<std::uint64_t>(value) << count;
    count += n;
    if (count >= 32) {
      const std::uint32_t word = static_cast<std::uint32_t>(acc);
      for (int i = 0; i < 4; ++i) out[size + i] = static_cast<std::uint8_t>(word >> (8 * i));
      size += 4;
      acc >>= 32;
      count -= 32;
    }
  }
  void Flush() {
    for (; count > 0; count -= 8, acc >>= 8) out[size++] = static_cast<std::uint8_t>(acc);
    count = 0;
    acc = 0;
  }
};

// The fixed literal/length code, bits reversed for writing.
struct FixedCode {
  std::array<std::uint16_t, 288> code{};
  std::array<std::uint8_t, 288> length{};
  FixedCode() {
    for (int v = 0; v < 288; ++v) {
      int c, n;
      if (v < 144) c = 0x30 + v, n = 8;
      else if (v < 256) c = 0x190 + v - 144, n = 9;
      else if (v < 280) c = v - 256, n = 7;
      else c = 0xc0 + v - 280, n = 8;
      int r = 0;
      for (int i = 0; i < n; ++i) r |= ((c >> i) & 1) << (n - 1 - i);
      code[v] = static_cast<std::uint16_t>(r);
      length[v] = static_cast<std::uint8_t>(n);
    }
  }
};
const FixedCode& Fixed() {
  static const FixedCode f;
  return f;
}

// Literals and runs of the byte before (distance 1) into the fixed-code block.
struct RunPacker {
  Bits bits;
  const FixedCode& f = Fixed();
  bool any = false;     // a byte has been written (a run needs one before it)
  std::uint8_t last = 0;
  std::size_t run = 0;  // repeats of `last` not yet written

  void Symbol(int v) { bits.Put(f.code[v], f.length[v]); }
  void Match(int len) {  // 3..258, distance 1
    static constexpr int base[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
                                   35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static constexpr int extra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                    3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    int k = 28;
    while (base[k] > len) --k;
    Symbol(257 + k);
    if (extra[k]) bits.Put(static_cast<std::uint32_t>(len - base[k]), extra[k]);
    bits.Put(0, 5);  // distance code 0: one byte back
  }
  void FlushRun() {
    while (run >= 3) {
      const int len = run > 258 ? (run - 258 < 3 ? static_cast<int>(run - 3) : 258) : static_cast<int>(run);
      Match(len);
      run -= static_cast<std::size_t>(len);
    }
    for (; run > 0; --run) Symbol(last);
  }
  void Byte(std::uint8_t b) {
    if (any && b == last) {
      ++run;
      return;
    }
    FlushRun();
    Symbol(b);
    any = true;
    last = b;
  }
  // n zero bytes.
  void Zeros(std::size_t n) {
    if (n == 0) return;
    if (!any || last != 0) {
      Byte(0);
      --n;
    }
    run += n;
  }
  void Bytes(const std::uint8_t* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
      // Long stretches equal to the last byte (transparent black, flat colour) go eight at a time.
      if (any && p[i] == last) {
        std::uint64_t pattern;
        std::memset(&pattern, last, sizeof pattern);
        std::size_t j = i;
        for (std::uint64_t w; j + 8 <= n && (std::memcpy(&w, p + j, 8), w == pattern);) j += 8;
        while (j < n && p[j] == last) ++j;
        run += j - i;
        i = j;
        continue;
      }
      Byte(p[i++]);
    }
  }
};

// "Sub": each byte minus the same channel of the pixel to its left (the first pixel as it is),
// eight bytes at a time: each byte's difference without a borrow into the next.
void SubFilter(std::uint8_t* out, const std::uint8_t* in, std::size_t n, std::size_t channels) {
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  std::size_t i = std::min(channels, n);
  std::memcpy(out, in, i);
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, in + i, 8);
    std::memcpy(&y, in + i - channels, 8);
    const std::uint64_t d = ((x | kHigh) - (y & ~kHigh)) ^ ((x ^ ~y) & kHigh);
    std::memcpy(out + i, &d, 8);
  }
  for (; i < n; ++i) out[i] = static_cast<std::uint8_t>(in[i] - in[i - channels]);
}

bool AllZero(const std::uint8_t* p, std::size_t n) {
  std::size_t i = 0;
  // 64 bytes a test: the loop folds into vector ORs.
  for (; i + 64 <= n; i += 64) {
    std::uint64_t any = 0;
    for (int k = 0; k < 8; ++k) {
      std::uint64_t w;
      std::memcpy(&w, p + i + 8 * k, 8);
      any |= w;
    }
    if (any) return false;
  }
  for (std::uint64_t w; i + 8 <= n; i += 8) {
    std::memcpy(&w, p + i, 8);
    if (w) return false;
  }
  for (; i < n; ++i)
    if (p[i]) return false;
  return true;
}

std::vector<std::uint8_t> Container(int width, int height, int channels, const std::uint8_t* zlib, std::size_t size,
                                    std::string_view key = {}, std::string_view text = {}) {
  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  png.reserve(size + 64);
  std::vector<std::uint8_t> ihdr;
  Put32(ihdr, static_cast<std::uint32_t>(width));
  Put32(ihdr, static_cast<std::uint32_t>(height));
  ihdr.push_back(8);                      // bits per channel
  ihdr.push_back(channels == 4 ? 6 : 0);  // RGBA or grey
  ihdr.insert(ihdr.end(), {0, 0, 0});     // deflate, adaptive filtering, no interlace
  Chunk(png, "IHDR", ihdr.data(), ihdr.size());
  if (!key.empty()) {
    std::vector<std::uint8_t> note(key.begin(), key.end());
    note.push_back(0);
    note.insert(note.end(), text.begin(), text.end());
    Chunk(png, "tEXt", note.data(), note.size());
  }
  Chunk(png, "IDAT", zlib, size);
  Chunk(png, "IEND", nullptr, 0);
  return png;
}

// A big picture is packed in bands by a few threads; more bands than threads, so that a thread
// left waiting for a core holds up little.
constexpr int kBands = 8;
constexpr int kThreads = 4;

// Helper threads pay only where cores are idle: on a busy machine they wait for one, and the save
// with them (measured slower at a load above the core count, twice as fast below it). One core is
// left for the calling thread.
// Android's C library has getloadavg from API level 29 only; below it the picture packs on one thread.
int IdleHelpers() {
#if defined(__ANDROID__) && __ANDROID_API__ < 29
  return 0;
#else
  double load = 0;
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  if (cores < 2 || getloadavg(&load, 1) != 1) return 0;
  return std::clamp(cores - static_cast<int>(std::ceil(load)) - 1, 0, kThreads - 1);
#endif
}

// The Adler-32 of two pieces laid end to end, from each one's and the second's length.
std::uint32_t AdlerJoin(std::uint32_t first, std::uint32_t second, std::uint64_t length) {
  constexpr std::uint64_t kMod = 65521;
  const std::uint64_t rem = length % kMod;
  const std::uint64_t a1 = first & 0xffff, b1 = first >> 16, a2 = second & 0xffff, b2 = second >> 16;
  const std::uint64_t a = (a1 + a2 + kMod - 1) % kMod;
  const std::uint64_t b = (b1 + b2 + rem * a1 + kMod - rem) % kMod;
  return static_cast<std::uint32_t>((b << 16) | a);
}

// A band of rows and its packed deflate blocks.
struct Band {
  int from = 0, to = 0;
  bool last = false;
  std::unique_ptr<std::uint8_t[]> out;
  std::size_t size = 0;
  std::uint32_t adler = 1;    // of the band's filtered rows
  std::uint64_t length = 0;   // their bytes
};

void PackBand(Band& band, const std::uint8_t* pixels, std::size_t stride, int height, int channels, bool bottomUp) {
  const int rows = band.to - band.from;
  // At worst nine bits a byte (and a few for the blocks' ends), left unset: pages never written
  // cost nothing.
  const std::size_t bound = (stride + 1) * static_cast<std::size_t>(rows) * 9 / 8 + 64;
  band.out = std::make_unique_for_overwrite<std::uint8_t[]>(bound);
  RunPacker pack{Bits{band.out.get(), 0}};
  pack.bits.Put(band.last ? 1 : 0, 1);  // the last block?
  pack.bits.Put(1, 2);                  // fixed codes
  std::uint32_t a = 1, b = 0;
  std::vector<std::uint8_t> row(stride + 1);
  for (int y = band.from; y < band.to; ++y) {
    const std::uint8_t* in = pixels + stride * static_cast<std::size_t>(bottomUp ? height - 1 - y : y);
    if (AllZero(in, stride)) {
      // Filter "None" and zeros: the run goes on, and the checksum's sums move without a loop.
      const std::size_t n = stride + 1;
      pack.Zeros(n);
      b = static_cast<std::uint32_t>((b + static_cast<std::uint64_t>(n % 65521) * a) % 65521);
      continue;
    }
    row[0] = 1;  // Sub
    SubFilter(row.data() + 1, in, stride, static_cast<std::size_t>(channels));
    pack.Bytes(row.data(), row.size());
    const std::uint32_t both = libdeflate_adler32((b << 16) | a, row.data(), row.size());
    a = both & 0xffff;
    b = both >> 16;
  }
  pack.FlushRun();
  pack.Symbol(256);  // end of block
  if (!band.last) {
    // An empty stored block brings the stream to a byte, so that the next band's block follows.
    pack.bits.Put(0, 3);
    pack.bits.Flush();
    for (std::uint8_t byte : {0x00, 0x00, 0xff, 0xff}) band.out[pack.bits.size++] = byte;
  }
  pack.bits.Flush();
  band.size = pack.bits.size;
  band.adler = (b << 16) | a;
  band.length = (stride + 1) * static_cast<std::uint64_t>(rows);
}

}  // namespace

namespace image {

std::vector<std::uint8_t> EncodePng(const std::uint8_t* pixels, int width, int height, int channels) {
  if (!pixels || width <= 0 || height <= 0 || (channels != 1 && channels != 4)) return {};
  const std::size_t stride = static_cast<std::size_t>(width) * channels;
  std::vector<std::uint8_t> raw((stride + 1) * height);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = pixels + stride * y;
    std::uint8_t* out = &raw[(stride + 1) * y];
    out[0] = 1;  // Sub
    SubFilter(out + 1, in, stride, static_cast<std::size_t>(channels));
  }

  libdeflate_compressor* c = libdeflate_alloc_compressor(kLevel);
  if (!c) return {};
  std::vector<std::uint8_t> idat(libdeflate_zlib_compress_bound(c, raw.size()));
  const std::size_t packed = libdeflate_zlib_compress(c, raw.data(), raw.size(), idat.data(), idat.size());
  libdeflate_free_compressor(c);
  if (packed == 0) return {};

  return Container(width, height, channels, idat.data(), packed);
}


std::vector<std::uint8_t> EncodeSparsePng(const std::uint8_t* pixels, int width, int height, int channels,
                                          bool bottomUp, std::string_view key, std::string_view text) {
  if (!pixels || width <= 0 || height <= 0 || (channels != 1 && channels != 4)) return {};
  const std::size_t stride = static_cast<std::size_t>(width) * channels;
  // Big pictures are packed in bands side by side, each its own fixed-code block ending on a byte
  // (an empty stored block), laid one after the other; their checksums are joined after.
  // The bands do not hang on the threads: the same picture packs to the same bytes, busy or not.
  const bool big = stride * static_cast<std::size_t>(height) >= (std::size_t{1} << 20);
  const int bands = std::min(big ? kBands : 1, height);
  const int threads = big ? 1 + IdleHelpers() : 1;
  std::vector<Band> parts(static_cast<std::size_t>(bands));
  for (int k = 0; k < bands; ++k) {
    parts[k].from = static_cast<int>(static_cast<long long>(height) * k / bands);
    parts[k].to = static_cast<int>(static_cast<long long>(height) * (k + 1) / bands);
    parts[k].last = k == bands - 1;
  }
  // Each thread takes the next band not yet taken: on a busy machine, helpers that are not given a
  // core soon leave their bands to this thread, which then waits on at most one band each.
  std::atomic<int> next{0};
  auto work = [&] {
    for (int k; (k = next.fetch_add(1)) < bands;) PackBand(parts[k], pixels, stride, height, channels, bottomUp);
  };
  std::vector<std::thread> helpers;
  for (int k = 1; k < std::min(bands, threads); ++k) try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  work();
  for (std::thread& t : helpers) t.join();

  std::size_t total = 2 + 4;
  for (const Band& band : parts) total += band.size;
  auto zlib = std::make_unique_for_overwrite<std::uint8_t[]>(total);
  zlib[0] = 0x78, zlib[1] = 0x01;
  std::size_t size = 2;
  std::uint32_t adler = 1;
  for (const Band& band : parts) {
    std::memcpy(&zlib[size], band.out.get(), band.size);
    size += band.size;
    adler = AdlerJoin(adler, band.adler, band.length);
  }
  for (int shift = 24; shift >= 0; shift -= 8) zlib[size++] = static_cast<std::uint8_t>(adler >> shift);
  return Container(width, height, channels, zlib.get(), size, key, text);
}

std::optional<std::string> PngText(const std::uint8_t* bytes, std::size_t size, std::string_view key) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (!bytes || size < 8 || std::memcmp(bytes, kSignature, 8) != 0) return std::nullopt;
  // Notes come before the pixels; the chunks' checksums are left to the decoder.
  for (std::size_t at = 8; at + 12 <= size;) {
    const std::size_t length = (std::size_t{bytes[at]} << 24) | (std::size_t{bytes[at + 1]} << 16) |
                               (std::size_t{bytes[at + 2]} << 8) | bytes[at + 3];
    if (length > size - at - 12) return std::nullopt;
    const std::uint8_t* type = bytes + at + 4;
    const char* data = reinterpret_cast<const char*>(bytes + at + 8);
    if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) return std::nullopt;
    if (std::memcmp(type, "tEXt", 4) == 0) {
      const std::string_view note(data, length);
      if (note.size() > key.size() && note.substr(0, key.size()) == key && note[key.size()] == '\0')
        return std::string(note.substr(key.size() + 1));
    }
    at += 12 + length;
  }
  return std::nullopt;
}

}  // namespace image
