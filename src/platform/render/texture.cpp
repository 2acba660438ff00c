// Textures: CPU pixels with lazy upload, render targets, read-back, PNG/JPEG, sprites.
#include <algorithm>
#include <cstring>

#include "platform/render/gpu.h"

namespace {

// GL names belong to the context that made them. After a context is lost the same number may mean
// nothing or name another object, so a name from an older generation must be neither used nor
// deleted.
bool Alive(unsigned generation) { return gpu::Ready() && generation == gpu::Generation(); }

float ToFloat(std::uint8_t b) { return b / 255.0f; }
// Clamps to 0..1, then rounds to the nearest step: 0.5 becomes 127.5 + 0.5 = 128. A NaN fails the
// comparison and turns into 0, which keeps the cast to a byte defined.
std::uint8_t ToByte(float f) {
  return static_cast<std::uint8_t>((f > 0.0f ? std::min(f, 1.0f) : 0.0f) * 255.0f + 0.5f);
}

// Whether `count` pixels of a format are all at full opacity (grey R8 always is).
bool Opaque(TextureFormat format, const void* pixels, std::size_t count) {
  switch (format) {
    case TextureFormat::RGBA32: {
      const auto* p = static_cast<const std::uint8_t*>(pixels);
      for (std::size_t i = 0; i < count; ++i)
        if (p[i * 4 + 3] != 255) return false;
      return true;
    }
    case TextureFormat::RGBAFloat: {
      const auto* p = static_cast<const float*>(pixels);
      // The comparison is negated so that a NaN alpha counts as not opaque. Values above 1 pass as
      // opaque.
      for (std::size_t i = 0; i < count; ++i)
        if (!(p[i * 4 + 3] >= 1.0f)) return false;
      return true;
    }
    case TextureFormat::R8: return true;
  }
  return false;
}

// `size` must be positive. With size 4, Clamp turns -1 into 0 and 5 into 3, while repeating turns
// -1 into 3 and 5 into 1. The remainder in C++ keeps the sign of `i`, hence the correction for
// negative results.
int Wrap(int i, int size, TextureWrapMode mode) {
  if (mode == TextureWrapMode::Clamp) return std::clamp(i, 0, size - 1);
  const int m = i % size;
  return m < 0 ? m + size : m;
}

}  // namespace

// ---- Texture ---------------------------------------------------------------------------------------

Texture::~Texture() = default;

// The setting is looked up on every call and filterMode is left alone, so switching trilinear
// filtering on or off reaches existing textures the next time they are asked for their GL name.
FilterMode Texture::DrawnFilter() const {
  return filterMode == FilterMode::Trilinear && !RenderSettings::trilinearFiltering ? FilterMode::Bilinear : filterMode;
}

// Acts on whatever texture is bound to the active unit, so the caller must bind this one first.
// `hasMips` must be true only if the mip levels exist: with a mipmap filter and only level 0, GL
// treats the texture as incomplete and does not sample its image.
void Texture::ApplySamplerState(bool hasMips) const {
  const FilterMode filter = DrawnFilter();
  // Sampler state is stored in the GL texture itself, so it need be sent only when it differs from
  // what was last applied.
  if (samplerApplied_ && appliedWrap_ == wrapMode && appliedFilter_ == filter) return;
  const GLint wrap = wrapMode == TextureWrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
  GLint minFilter = GL_LINEAR, magFilter = GL_LINEAR;
  switch (filter) {
    case FilterMode::Point:
      minFilter = hasMips ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
      magFilter = GL_NEAREST;
      break;
    case FilterMode::Bilinear:
      // Bilinear blends texels within the nearest mip level; only Trilinear blends between two
      // levels as well.
      minFilter = hasMips ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
      break;
    case FilterMode::Trilinear:
      minFilter = hasMips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
      break;
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
  appliedWrap_ = wrapMode;
  appliedFilter_ = filter;
  samplerApplied_ = true;
}

// ---- Texture2D -------------------------------------------------------------------------------------

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain)
    : format_(format), mipChain_(mipChain) {
  // No GL call is made here, so a texture can be constructed before the device is ready. The GL
  // object appears with the first upload.
  Reinitialize(width, height, format, mipChain);
}

Texture2D::Texture2D(int width, int height, TextureFormat format, const void* pixels, bool mipChain)
    : Texture2D(width, height, format, mipChain) {
  // The size is that of the allocated pixels, so `pixels` must point to a full image in the given
  // format. A null pointer leaves the image zeroed.
  if (pixels) LoadRawTextureData(pixels, data_.size());
}

Texture2D::~Texture2D() {
  if (glTexture_ && Alive(generation_)) {
    // GL may hand out a deleted number again, so the gpu layer is told to forget it before the
    // texture goes.
    gpu::ForgetTexture(glTexture_);
    glDeleteTextures(1, &glTexture_);
  }
}

std::shared_ptr<Texture2D> Texture2D::LoadFromFile(const std::string& path) {
  auto bytes = Files::ReadAll(path);
  if (!bytes) return nullptr;
  // The 2x2 size is only a placeholder that LoadImage replaces together with the format. What
  // remains from this call is the mip chain.
  auto t = std::make_shared<Texture2D>(2, 2, TextureFormat::RGBA32, true);
  if (!t->LoadImage(*bytes)) {
    Log::Error("Not an image: " + path);
    return nullptr;
  }
  // The name is what follows the last slash, extension included: "walls/brick.png" gives
  // "brick.png". A path without a slash is used whole.
  const auto slash = path.find_last_of('/');
  t->name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  return t;
}

std::shared_ptr<Texture2D> Texture2D::Load(std::string_view contentPath) {
  return LoadFromFile(Paths::ContentPath(contentPath));
}

// This is the size in memory, not on the GPU: RGBAFloat takes four 4-byte floats here but is
// uploaded as half floats.
std::size_t Texture2D::PixelSize() const {
  switch (format_) {
    case TextureFormat::RGBA32: return 4;
    case TextureFormat::RGBAFloat: return 16;
    case TextureFormat::R8: return 1;
  }
  return 4;
}

// Returns a byte offset, with the coordinates first brought into range by the wrap mode. In a
// repeating RGBA32 texture 4 pixels wide, (-1, 1) becomes (3, 1) and gives (1 * 4 + 3) * 4 = 28.
std::size_t Texture2D::Index(int x, int y) const {
  x = Wrap(x, width_, wrapMode);
  y = Wrap(y, height_, wrapMode);
  return (static_cast<std::size_t>(y) * width_ + x) * PixelSize();
}

// Discards the old picture and leaves zeroed pixels, readable again even if they had been freed. A
// GL texture that exists is kept, and the next upload redefines it at the new size.
void Texture2D::Reinitialize(int width, int height, TextureFormat format, bool mipChain) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  format_ = format;
  mipChain_ = mipChain;
  data_.assign(static_cast<std::size_t>(width_) * height_ * PixelSize(), 0);
  dirty_ = true;
  readable_ = true;
  releaseAfterUpload_ = false;
}

bool Texture2D::LoadImage(const std::vector<std::uint8_t>& bytes) {
  return LoadImage(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool Texture2D::LoadImage(std::string_view bytes) {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgba;
  // Decoding goes into locals, so a failure leaves the texture exactly as it was.
  if (!image::Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), w, h, rgba)) return false;
  // The decoder writes the rows bottom first, straight into what becomes the texture's pixels.
  width_ = w;
  height_ = h;
  // The format changes to RGBA32 whatever it was before, while mipChain_ keeps its value.
  format_ = TextureFormat::RGBA32;
  data_ = std::move(rgba);
  readable_ = true;
  releaseAfterUpload_ = false;
  dirty_ = true;  // uploaded when first drawn, on the main thread
  return true;
}

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
  // Once the pixels have been released to save memory there is nothing to encode, and the result
  // is empty.
  if (!readable_) return {};
  const int channels = format_ == TextureFormat::R8 ? 1 : 4;
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(width_) * height_ * channels);
  for (int y = 0; y < height_; ++y) {
    // PNG stores the top row first while data_ starts with the bottom one, so the rows are written
    // in reverse: in a picture 3 rows high, row 0 goes to output row 2.
    std::uint8_t* out = &rows[static_cast<std::size_t>(height_ - 1 - y) * width_ * channels];
    const std::uint8_t* in = &data_[static_cast<std::size_t>(y) * width_ * PixelSize()];
    if (format_ == TextureFormat::RGBAFloat) {
      const float* f = reinterpret_cast<const float*>(in);
      // Float pixels are cut to 0..1 and rounded to bytes, so brighter values are lost in the PNG.
      for (int i = 0; i < width_ * 4; ++i) out[i] = ToByte(f[i]);
    } else {
      std::memcpy(out, in, static_cast<std::size_t>(width_) * channels);
    }
  }
  return image::EncodePng(rows.data(), width_, height_, channels);
}

std::vector<std::uint8_t> Texture2D::EncodeToSparsePNG(std::string_view key, std::string_view text) const {
  if (!readable_) return {};
  // Float pixels first go through a temporary RGBA32 copy. The call repeats only once, because the
  // copy is no longer a float texture.
  if (format_ == TextureFormat::RGBAFloat) {
    Texture2D bytes(width_, height_, TextureFormat::RGBA32, false);
    bytes.SetPixels32(GetPixels32());
    return bytes.EncodeToSparsePNG(key, text);
  }
  return image::EncodeSparsePng(data_.data(), width_, height_, format_ == TextureFormat::R8 ? 1 : 4, true, key, text);
}

std::optional<std::string> Texture2D::PngText(std::string_view png, std::string_view key) {
  return image::PngText(reinterpret_cast<const std::uint8_t*>(png.data()), png.size(), key);
}

// Coordinates outside the picture follow the wrap mode and do not fail. After the pixels are
// released a default colour comes back.
Color Texture2D::GetPixel(int x, int y) const {
  if (!readable_) return {};
  const std::uint8_t* p = &data_[Index(x, y)];
  switch (format_) {
    case TextureFormat::RGBA32: return {ToFloat(p[0]), ToFloat(p[1]), ToFloat(p[2]), ToFloat(p[3])};
    case TextureFormat::RGBAFloat: {
      float f[4];
      // Copied and not read through a cast pointer, because data_ is an array of bytes and not of
      // floats.
      std::memcpy(f, p, sizeof f);
      return {f[0], f[1], f[2], f[3]};
    }
    // Grey is repeated in all three colours with alpha 1, which is also what a shader sees through
    // the swizzle set in UploadFrom.
    case TextureFormat::R8: return {ToFloat(p[0]), ToFloat(p[0]), ToFloat(p[0]), 1};
  }
  return {};
}

void Texture2D::SetPixel(int x, int y, const Color& c) {
  if (!readable_) return;
  std::uint8_t* p = &data_[Index(x, y)];
  switch (format_) {
    case TextureFormat::RGBA32:
      p[0] = ToByte(c.r), p[1] = ToByte(c.g), p[2] = ToByte(c.b), p[3] = ToByte(c.a);
      break;
    case TextureFormat::RGBAFloat: {
      const float f[4] = {c.r, c.g, c.b, c.a};
      std::memcpy(p, f, sizeof f);
      break;
    }
    // Only red is stored; green, blue and alpha are dropped.
    case TextureFormat::R8: p[0] = ToByte(c.r); break;
  }
  // Only marks the picture as changed, so any number of edits cost a single upload at the next
  // Apply or draw.
  dirty_ = true;
}

std::vector<Color32> Texture2D::GetPixels32() const {
  if (!readable_) return {};
  std::vector<Color32> out(static_cast<std::size_t>(width_) * height_);
  if (format_ == TextureFormat::RGBA32) {
    // A straight copy works because Color32 has the same four bytes per pixel as the RGBA32 data.
    std::memcpy(out.data(), data_.data(), data_.size());
    return out;
  }
  // The result runs row by row from the bottom: with a width of 4, i = 5 is the pixel (1, 1).
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<Color32>(GetPixel(static_cast<int>(i % width_), static_cast<int>(i / width_)));
  return out;
}

void Texture2D::SetPixels32(const std::vector<Color32>& colors) {
  if (!readable_) return;
  // A list that is too short changes only the first pixels, and surplus colours are ignored.
  const std::size_t n = std::min(colors.size(), static_cast<std::size_t>(width_) * height_);
  if (format_ == TextureFormat::RGBA32) {
    std::memcpy(data_.data(), colors.data(), n * 4);
    dirty_ = true;
    return;
  }
  for (std::size_t i = 0; i < n; ++i)
    SetPixel(static_cast<int>(i % width_), static_cast<int>(i / width_), colors[i]);
}

// The bytes must already be in the texture's own format, as nothing is converted. Data beyond the
// picture's size is cut off, and shorter data leaves the remaining pixels as they were.
void Texture2D::LoadRawTextureData(const void* data, std::size_t size) {
  std::memcpy(data_.data(), data, std::min(size, data_.size()));
  dirty_ = true;
}

void Texture2D::ReadPixels(const Rect& rect, int destX, int destY) {
  if (!readable_) return;
  // Reads from the active render texture, or from the target that TargetOf gives when none is
  // active.
  const gpu::Target source = gpu::TargetOf(RenderTexture::active);
  const int x = static_cast<int>(rect.x), y = static_cast<int>(rect.y);
  // Only what lies inside both the source and this texture.
  const int w = std::min({static_cast<int>(rect.width), source.width - x, width_ - destX});
  // A request reaching past an edge is shortened, not refused: with a source 256 wide and x = 200,
  // at most 56 columns are read. Negative origins are not shifted into range; the next check
  // rejects them.
  const int h = std::min({static_cast<int>(rect.height), source.height - y, height_ - destY});
  if (!gpu::Ready() || !source.fbo || w <= 0 || h <= 0 || x < 0 || y < 0 || destX < 0 || destY < 0) return;
  const bool floatSource = RenderTexture::active && RenderTexture::active->isFloat();
  // The read writes its rows without gaps, so it can target data_ directly only if the rows span
  // the texture's full width from column 0.
  if (!floatSource && format_ == TextureFormat::RGBA32 && destX == 0 && w == width_) {
    // Whole rows: straight into the pixels, no copy between.
    if (gpu::ReadRGBA8(source, x, y, w, h, &data_[Index(0, destY)])) dirty_ = true;
    return;
  }
  // Just one of the two buffers gets memory, the one that fits the type of the source.
  std::vector<float> f(floatSource ? static_cast<std::size_t>(w) * h * 4 : 0);
  std::vector<std::uint8_t> b(floatSource ? 0 : static_cast<std::size_t>(w) * h * 4);
  const bool ok = floatSource ? gpu::ReadRGBAFloat(source, x, y, w, h, f.data()) : gpu::ReadRGBA8(source, x, y, w, h, b.data());
  if (!ok) return;
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      const std::size_t i = (static_cast<std::size_t>(row) * w + col) * 4;
      // Equal formats are copied as bytes, which spares the way through floats and back.
      if (!floatSource && format_ == TextureFormat::RGBA32) {
        std::memcpy(&data_[Index(destX + col, destY + row)], &b[i], 4);
        continue;
      }
      const Color c = floatSource ? Color{f[i], f[i + 1], f[i + 2], f[i + 3]}
                                  : Color{ToFloat(b[i]), ToFloat(b[i + 1]), ToFloat(b[i + 2]), ToFloat(b[i + 3])};
      SetPixel(destX + col, destY + row, c);
    }
  // The byte copy above does not go through SetPixel, so the change has to be marked here.
  dirty_ = true;
}

// Uploads at once if the device is ready. Otherwise the dirty flag makes GetNativeTexturePtr do it
// later.
void Texture2D::Apply(bool makeNoLongerReadable) {
  if (!readable_) return;
  dirty_ = true;
  // Once requested, the release stays pending: a later Apply(false) before the upload does not
  // cancel it.
  releaseAfterUpload_ = releaseAfterUpload_ || makeNoLongerReadable;
  if (gpu::Ready()) Upload();  // else when first drawn
  // Nothing will ever be drawn: the upload that would free the pixels never comes.
  if (releaseAfterUpload_ && gpu::NoDevice()) FreePixels();
}

// Swapping with an empty vector really returns the memory, whereas clear() would keep the
// capacity. It is const because Upload, reached from the const GetNativeTexturePtr, calls it.
void Texture2D::FreePixels() const {
  std::vector<std::uint8_t>().swap(data_);
  readable_ = false;
  releaseAfterUpload_ = false;
}

// Replaces the whole picture without keeping a readable copy. `pixels` must hold width * height
// pixels in the current format; null reserves storage on a ready device, which UploadRegion can
// then fill.
void Texture2D::UploadPixels(int width, int height, const void* pixels) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  const std::size_t size = static_cast<std::size_t>(width_) * height_ * PixelSize();
  // Without a device, or with neither pixels nor a ready device, there is nothing worth keeping,
  // so only the new size is recorded.
  if (gpu::NoDevice() || (!pixels && !gpu::Ready())) {
    FreePixels();
    dirty_ = false;
    return;
  }
  // The device is still to come, so the pixels are copied, and the caller may free its buffer. The
  // first upload then drops the copy.
  if (!gpu::Ready()) {
    const auto* bytes = static_cast<const std::uint8_t*>(pixels);
    data_.assign(bytes, bytes + size);
    readable_ = true;
    releaseAfterUpload_ = true;
    dirty_ = true;
    return;
  }
  FreePixels();
  UploadFrom(pixels);
}

void Texture2D::Upload() const {
  if (!readable_) {
    // Nothing left to upload from: only a lost context brings us here.
    if (!Alive(generation_)) glTexture_ = 0;
    dirty_ = false;
    return;
  }
  // The pixels must stay until the GL call has returned, so they are freed only after it.
  UploadFrom(data_.data());
  if (releaseAfterUpload_) FreePixels();
}

void Texture2D::UploadFrom(const void* pixels) const {
  // The old number is dropped without deleting it, since it belongs to a context that is gone.
  if (!Alive(generation_)) {
    glTexture_ = 0;
    samplerApplied_ = false;
  }
  if (!glTexture_) {
    glGenTextures(1, &glTexture_);
    generation_ = gpu::Generation();
  }
  // Uploads go through a unit of their own, so they do not disturb the textures bound for drawing.
  gpu::BindTexture(gpu::kScratchUnit, glTexture_);
  // Storage reserved without pixels counts as not opaque, because its content is unknown.
  opaque_ = pixels && Opaque(format_, pixels, static_cast<std::size_t>(width_) * height_);
  switch (format_) {
    case TextureFormat::RGBA32:
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
      break;
    case TextureFormat::RGBAFloat:  // half floats filter everywhere, phones included
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, width_, height_, 0, GL_RGBA, GL_FLOAT, pixels);
      break;
    case TextureFormat::R8: {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width_, height_, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
      // Sampled as grey: a quarter of the bytes of RGBA for a grey picture.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_RED);
      // Alpha needs no swizzle: GL returns 1 for a channel the format lacks.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_RED);
      break;
    }
  }
  // The smaller levels are computed from level 0, so this has to follow the upload.
  if (mipChain_) glGenerateMipmap(GL_TEXTURE_2D);
  // Clearing the flag forces the wrap and filter modes to be sent again; a freshly made GL texture
  // has only GL's defaults.
  samplerApplied_ = false;
  ApplySamplerState(mipChain_);
  dirty_ = false;
}

// False means that nothing was changed, for instance because the GL texture does not exist yet.
// Only the GPU copy is updated: if data_ is still held, a later full upload from it overwrites the
// region.
bool Texture2D::UploadRegion(int x, int y, int w, int h, const void* pixels) {
  if (!gpu::Ready() || !glTexture_ || !Alive(generation_) || !pixels || x < 0 || y < 0 || w <= 0 || h <= 0 ||
      x + w > width_ || y + h > height_)
    return false;
  gpu::BindTexture(gpu::kScratchUnit, glTexture_);
  // A patch can take the opaque flag away but never give it back, since the pixels outside the
  // patch are not looked at.
  opaque_ = opaque_ && Opaque(format_, pixels, static_cast<std::size_t>(w) * h);
  switch (format_) {
    case TextureFormat::RGBA32:
      glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
      break;
    case TextureFormat::RGBAFloat:
      glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_FLOAT, pixels);
      break;
    case TextureFormat::R8:
      glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RED, GL_UNSIGNED_BYTE, pixels);
      break;
  }
  // Even a small region rebuilds the entire mip chain, so many tiny updates are costly on a
  // texture that has one.
  if (mipChain_) glGenerateMipmap(GL_TEXTURE_2D);
  return true;
}

// This is where lazy uploads happen: changed pixels, a lost context or a missing GL texture lead
// to an upload before the name is returned. The result is 0 while the device is not ready, or when
// the context was lost after the pixels were released.
unsigned Texture2D::GetNativeTexturePtr() const {
  if (!gpu::Ready()) return 0;
  if (dirty_ || !Alive(generation_) || !glTexture_) {
    Upload();
  } else if (!samplerApplied_ || appliedWrap_ != wrapMode || appliedFilter_ != DrawnFilter()) {
    // The pixels are current and only wrapMode or the filter has changed, so the sampler state is
    // sent without another upload.
    gpu::BindTexture(gpu::kScratchUnit, glTexture_);
    ApplySamplerState(mipChain_);
  }
  return glTexture_;
}

// ---- RenderTexture ---------------------------------------------------------------------------------

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format)
    : depth_(depth), format_(format == RenderTextureFormat::Default ? RenderTextureFormat::ARGB32 : format) {
  // Only the size is fixed here. The GL objects are made by Create, at the latest on first use.
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
}

RenderTexture::~RenderTexture() {
  // `active` is a plain pointer, so it must be cleared before the object goes, or ReadPixels would
  // follow it to freed memory.
  if (active == this) active = nullptr;
  Release();
}

// Can be called repeatedly, and after a lost context it builds everything anew, though the former
// picture is gone. On success the new framebuffer stays bound, so the caller has to bind the
// target it wants next.
bool RenderTexture::Create() {
  if (!gpu::Ready()) return false;
  if (IsCreated()) return true;
  glGenTextures(1, &glTexture_);
  generation_ = gpu::Generation();
  samplerApplied_ = false;
  gpu::BindTexture(gpu::kScratchUnit, glTexture_);
  if (isFloat())
    glTexImage2D(GL_TEXTURE_2D, 0, gpu::IsES() ? GL_RGBA16F : GL_RGBA32F, width_, height_, 0, GL_RGBA, GL_FLOAT, nullptr);
  else
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // A render texture has no mip levels, so it must get filters that use level 0 alone.
  ApplySamplerState(false);
  glGenFramebuffers(1, &fbo_);
  gpu::BindFramebuffer(fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, glTexture_, 0);
  // `depth_` acts only as a switch: any positive value gives a 24-bit buffer.
  if (depth_ > 0) {
    glGenRenderbuffers(1, &depthBuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
  }
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    Log::Error("Render texture " + std::to_string(width_) + "x" + std::to_string(height_) + " is incomplete");
    // Release resets the names to 0, so IsCreated stays false and the next use tries again.
    Release();
    return false;
  }
  // glClear obeys the scissor rectangle and the depth write mask, so both are set first; otherwise
  // part of the new texture could keep undefined content. It starts out transparent black.
  gpu::SetScissor(false);
  gpu::SetDepth(true, true);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | (depth_ > 0 ? GL_DEPTH_BUFFER_BIT : 0));
  return true;
}

void RenderTexture::Release() {
  if (Alive(generation_)) {
    if (glTexture_) {
      gpu::ForgetTexture(glTexture_);
      glDeleteTextures(1, &glTexture_);
    }
    if (fbo_) {
      // The screen's framebuffer is bound first so that the one being deleted is not in use. GL
      // would otherwise fall back to framebuffer 0 by itself, without the gpu layer taking part.
      gpu::BindFramebuffer(gpu::ScreenTarget().fbo);
      glDeleteFramebuffers(1, &fbo_);
    }
    if (depthBuffer_) glDeleteRenderbuffers(1, &depthBuffer_);
  }
  // Reset even when the context is gone, so a second call finds nothing to delete.
  glTexture_ = fbo_ = depthBuffer_ = 0;
}

bool RenderTexture::IsCreated() const { return fbo_ != 0 && Alive(generation_); }

unsigned RenderTexture::GetNativeTexturePtr() const {
  // Creation on demand changes only GL state, which is why the const accessors may cast and call
  // Create.
  if (!IsCreated() && !const_cast<RenderTexture*>(this)->Create()) return 0;
  if (appliedWrap_ != wrapMode || appliedFilter_ != DrawnFilter()) {
    gpu::BindTexture(gpu::kScratchUnit, glTexture_);
    ApplySamplerState(false);
  }
  return glTexture_;
}

// Callers must check for 0, which here means failure but which GL takes as the default
// framebuffer.
unsigned RenderTexture::framebuffer() const {
  if (!IsCreated() && !const_cast<RenderTexture*>(this)->Create()) return 0;
  return fbo_;
}

// ---- Sprite ----------------------------------------------------------------------------------------

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit, Vector4 border) {
  auto s = std::make_shared<Sprite>();
  // A rectangle without width and height stands for the whole texture. If just one of the two is
  // positive, the rectangle is kept as given.
  if (texture && rect.width <= 0 && rect.height <= 0)
    rect = {0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
  // The parameter is empty after the move, so its size has to be read before this line and the
  // name is taken from s->texture.
  s->texture = std::move(texture);
  s->rect = rect;
  s->pivot = pivot;
  s->pixelsPerUnit = pixelsPerUnit;
  s->border = border;
  if (s->texture) s->name = s->texture->name;
  return s;
}

// Turns the pixel rectangle into fractions of the texture: (64, 32, 64, 32) in a 256x128 texture
// gives 0.25 for all four. It is worked out on each call, so it follows a texture that changes
// size. Without a texture the full unit square is returned.
Rect Sprite::uvRect() const {
  if (!texture) return {0, 0, 1, 1};
  const float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
  return {rect.x / w, rect.y / h, rect.width / w, rect.height / h};
}
