// Image decoding (libpng, libjpeg-turbo); PNG writing is png_encode.cpp. Image bytes can come
// from anywhere (a decal someone shared, a damaged download), so both decoders check the image size
// against a cap before they allocate, and stop on the first damaged byte instead of guessing.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <png.h>

#include "platform/render/gpu.h"

namespace image {
namespace {

bool WithinCap(std::uint32_t width, std::uint32_t height) {
  return width > 0 && height > 0 && width <= static_cast<std::uint32_t>(kMaxSide) &&
         height <= static_cast<std::uint32_t>(kMaxSide) &&
         static_cast<std::uint64_t>(width) * height <= kMaxPixels;
}

bool IsPng(const std::uint8_t* bytes, std::size_t size) { return size >= 8 && png_sig_cmp(bytes, 0, 8) == 0; }
bool IsJpeg(const std::uint8_t* bytes, std::size_t size) {
  return size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool DecodePng(const std::uint8_t* bytes, std::size_t size, int& width, int& height, std::vector<std::uint8_t>& rgba) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes, size)) return false;
  if (!WithinCap(png.width, png.height)) {
    png_image_free(&png);
    return false;
  }
  png.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(png));
  // A negative stride writes the rows bottom first, as textures keep them.
  const png_int_32 stride = -static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(png));
  if (!png_image_finish_read(&png, nullptr, pixels.data(), stride, nullptr) || PNG_IMAGE_FAILED(png)) {
    png_image_free(&png);
    return false;
  }
  width = static_cast<int>(png.width);
  height = static_cast<int>(png.height);
  rgba = std::move(pixels);
  return true;
}

// libjpeg reports errors by calling error_exit, which must not return: jump back to the decoder.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};
// A progressive file can ask for any number of scans, each a pass over the whole image: a few
// hundred bytes would keep the decoder busy for seconds. Real encoders write a dozen or so.
constexpr int kMaxScans = 100;

[[noreturn]] void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
// A warning means damaged data that libjpeg would fill in with grey: refuse the file instead.
void JpegMessage(j_common_ptr info, int level) {
  if (level < 0) JpegFail(info);
}
void JpegProgress(j_common_ptr info) {
  auto* d = reinterpret_cast<j_decompress_ptr>(info);
  if (d->input_scan_number > kMaxScans) JpegFail(info);
}

// Only plain data lives in this frame, so the jump back skips no destructor.
bool DecodeJpegInto(jpeg_decompress_struct& info, JpegError& error, const std::uint8_t* bytes, std::size_t size,
                    int& width, int& height, std::vector<std::uint8_t>& rgba) {
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_progress_mgr progress{};
  progress.progress_monitor = JpegProgress;
  info.progress = &progress;
  jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || !WithinCap(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  const std::size_t row = static_cast<std::size_t>(info.output_width) * 4;
  rgba.resize(row * info.output_height);
  while (info.output_scanline < info.output_height) {
    // Bottom row first, as textures keep them.
    JSAMPROW out = rgba.data() + row * (info.output_height - 1 - info.output_scanline);
    jpeg_read_scanlines(&info, &out, 1);
  }
  jpeg_finish_decompress(&info);
  width = static_cast<int>(info.output_width);
  height = static_cast<int>(info.output_height);
  jpeg_destroy_decompress(&info);
  return true;
}

bool DecodeJpeg(const std::uint8_t* bytes, std::size_t size, int& width, int& height, std::vector<std::uint8_t>& rgba) {
  jpeg_decompress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.mgr);
  error.mgr.error_exit = JpegFail;
  error.mgr.emit_message = JpegMessage;
  error.mgr.output_message = [](j_common_ptr) {};
  std::vector<std::uint8_t> pixels;
  int w = 0, h = 0;
  if (!DecodeJpegInto(info, error, bytes, size, w, h, pixels)) return false;
  width = w;
  height = h;
  rgba = std::move(pixels);
  return true;
}

}  // namespace

bool Decode(const std::uint8_t* bytes, std::size_t size, int& width, int& height, std::vector<std::uint8_t>& rgba) {
  // The bytes say what the image is; a file's name may lie.
  if (!bytes || size > kMaxFileBytes) return false;
  if (IsPng(bytes, size)) return DecodePng(bytes, size, width, height, rgba);
  if (IsJpeg(bytes, size)) return DecodeJpeg(bytes, size, width, height, rgba);
  return false;
}

}  // namespace image
