// Textures: image decoding and PNG encoding, pixel access, render-texture read-back and the
// screenshot file.
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
// libjpeg's header needs size_t and FILE declared first.
#include <jpeglib.h>

#include "render_fixture.h"

namespace {

using TextureTest = RenderTest;
using TextureData = EngineTest;  // CPU only

std::string DataFile(const char* name) { return std::string(GAME_TEST_DATA_DIR) + "/render/" + name; }

// A path that can't be opened gives an empty string rather than an error, so callers that need the
// data check that it is not empty. Binary mode keeps the bytes as they are on platforms that
// translate line ends.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// CRC-32 in the bit order PNG uses, one bit at a time. `0u - (crc & 1u)` is all ones when the low
// bit is set and zero otherwise, so the polynomial is mixed in without a branch. Reading each byte
// as unsigned char matters: a sign-extended one would flip the upper 24 bits too.
std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A PNG whose header claims another size, its checksum fixed so only the size is wrong.
std::string WithClaimedSize(std::string png, std::uint32_t width, std::uint32_t height) {
  // After the 8-byte signature come IHDR's length at 8 and its type at 12, so width sits at 16 and
  // height at 20, both big-endian. A width of 9000 (0x2328) is written as 00 00 23 28. The string
  // must hold at least 33 bytes.
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
  }
  // Taken after the new sizes are in place, since the checksum covers them: 4 bytes of type and 13
  // of data, bytes 12 to 28. The stored checksum follows at 29.
  const std::uint32_t crc = Crc32(png.substr(12, 17));  // chunk type and data of IHDR
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
  return png;
}

// A valid progressive JPEG of `scans` scans: the DC scan, then one scan per AC coefficient and
// colour channel (up to 190).
std::string ProgressiveJpeg(int scans) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  // The error manager has to be in place before jpeg_create_compress, which already reports its
  // own failures through it.
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // With a null buffer and zero size, libjpeg allocates the output itself and enlarges it as
  // needed. `out` and `size` are final once jpeg_finish_compress has run, and the buffer is then
  // the caller's to free.
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = info.image_height = 16;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  std::vector<jpeg_scan_info> script;
  // One scan may carry the DC terms of all three components together, but in a progressive file an
  // AC scan holds a single component, hence the inner loop over `c` below.
  script.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});
  // Both loops test the count, so the script stops at exactly `scans` entries. For 100 that is the
  // DC scan plus 33 coefficients in 3 channels; the full 63 coefficients give 1 + 189 = 190.
  // Asking for more still gives 190.
  for (int k = 1; k <= 63 && static_cast<int>(script.size()) < scans; ++k)
    for (int c = 0; c < 3 && static_cast<int>(script.size()) < scans; ++c) script.push_back({1, {c, 0, 0, 0}, k, k, 0, 0});
  // Set after jpeg_set_defaults, which clears any scan script. libjpeg keeps the pointer, so
  // `script` must neither grow nor go away before compression is finished.
  info.scan_info = script.data();
  info.num_scans = static_cast<int>(script.size());
  jpeg_start_compress(&info, TRUE);
  // One grey row serves for all 16 lines, so the picture is flat and the number of scans is what
  // sets one file apart from another.
  std::vector<unsigned char> row(16 * 3, 200);
  while (info.next_scanline < info.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // The bytes are copied out before the free. jpeg_destroy_compress releases libjpeg's own memory
  // but not this output buffer.
  std::string bytes(reinterpret_cast<char*>(out), size);
  std::free(out);
  return bytes;
}

TEST_F(TextureData, DecodedImagesStartAtTheBottomRow) {
  // corners.png: top row red, green; bottom row blue, half-transparent white.
  auto png = Texture2D::LoadFromFile(DataFile("corners.png"));
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->width(), 2);
  EXPECT_EQ(png->format(), TextureFormat::RGBA32);
  // Index 0 is the bottom left pixel, so the file's lower row (blue, half-transparent white) comes
  // first and its upper row (red, green) second.
  EXPECT_EQ(png->GetPixels32(), (std::vector<Color32>{{0, 0, 255, 255}, {255, 255, 255, 128}, {255, 0, 0, 255},
                                                      {0, 255, 0, 255}}));
  // halves.jpg: 16 x 16, top half red, bottom half blue.
  auto jpg = Texture2D::LoadFromFile(DataFile("halves.jpg"));
  ASSERT_NE(jpg, nullptr);
  // JPEG is lossy, so colours may be off by 12. Rows 2 and 13 lie well inside the blue and red
  // halves, away from the edge between rows 7 and 8 where the colours may bleed.
  EXPECT_TRUE(Near(static_cast<Color32>(jpg->GetPixel(8, 2)), {0, 0, 255, 255}, 12));
  EXPECT_TRUE(Near(static_cast<Color32>(jpg->GetPixel(8, 13)), {255, 0, 0, 255}, 12));

  EXPECT_EQ(Texture2D::LoadFromFile(DataFile("missing.png")), nullptr);
  Texture2D t(3, 3);
  EXPECT_FALSE(t.LoadImage(std::string_view("not an image")));
  EXPECT_EQ(t.width(), 3) << "a failed decode leaves the texture";
}

TEST_F(TextureData, DecodingGoesByTheBytesAndRefusesDamagedOrOversizedImages) {
  const std::string png = ReadFile(DataFile("corners.png"));
  const std::string jpg = ReadFile(DataFile("halves.jpg"));
  ASSERT_FALSE(png.empty());
  ASSERT_FALSE(jpg.empty());
  struct Case {
    const char* what;
    std::string bytes;
    int width;  // 0: refused
  };
  // The case claiming its own size is the control: it shows that rewriting the header does not
  // itself cause a refusal. 9000 x 1 is long but has few pixels, while 5000 x 5000 has shorter
  // sides but 25 million pixels. Both progressive files are well formed, so what separates the
  // accepted one from the refused one is the number of scans, 100 against 190.
  const Case cases[] = {
      {"png", png, 2},
      {"jpeg", jpg, 16},
      {"png claiming its own size", WithClaimedSize(png, 2, 2), 2},
      {"png wider than the cap", WithClaimedSize(png, 9000, 1), 0},
      {"png with more pixels than the cap", WithClaimedSize(png, 5000, 5000), 0},
      {"png of zero width", WithClaimedSize(png, 0, 2), 0},
      {"png cut short", png.substr(0, png.size() - 20), 0},
      {"png signature only", png.substr(0, 8), 0},
      {"jpeg cut short", jpg.substr(0, jpg.size() / 2), 0},
      {"jpeg with a damaged byte in its data", [&] { auto b = jpg; b[b.size() - 10] ^= 0x5A; return b; }(), 0},
      {"jpeg start marker only", jpg.substr(0, 3), 0},
      {"progressive jpeg of 100 scans", ProgressiveJpeg(100), 16},
      {"progressive jpeg of 190 scans", ProgressiveJpeg(190), 0},
      {"empty", "", 0},
  };
  for (const Case& c : cases) {
    // A new 3 x 3 texture for each case: no accepted image is 3 wide, so a width of 3 afterwards
    // shows that a refusal left the texture alone.
    Texture2D t(3, 3);
    EXPECT_EQ(t.LoadImage(std::string_view(c.bytes)), c.width > 0) << c.what;
    EXPECT_EQ(t.width(), c.width > 0 ? c.width : 3) << c.what;
  }
  // A file's name does not decide how it is read.
  const auto jpegNamedPng = std::filesystem::temp_directory_path() / ("texture_test_" + std::to_string(::getpid()) + ".png");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded below.
  std::ofstream(jpegNamedPng, std::ios::binary) << jpg;
  auto t = Texture2D::LoadFromFile(jpegNamedPng.string());
  // Removed before the assertion, because a failing ASSERT returns at once and would leave the
  // file behind.
  std::filesystem::remove(jpegNamedPng);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(Near(static_cast<Color32>(t->GetPixel(8, 2)), {0, 0, 255, 255}, 12));
}

TEST_F(TextureData, EncodeToPngThenLoadImageIsPixelExact) {
  // A fixed seed gives the same pixels on each run, so a failure can be repeated.
  Random::InitState(7);
  // Sides that differ and are not multiples of four bring out swapped dimensions or wrong row
  // lengths. `decoded` starts as 2 x 2, so loading has to resize it.
  Texture2D rgba(37, 23);
  std::vector<Color32> pixels(37 * 23);
  for (auto& p : pixels)
    p = {static_cast<std::uint8_t>(Random::Range(0, 256)), static_cast<std::uint8_t>(Random::Range(0, 256)),
         static_cast<std::uint8_t>(Random::Range(0, 256)), static_cast<std::uint8_t>(Random::Range(0, 256))};
  rgba.SetPixels32(pixels);
  Texture2D decoded(2, 2);
  ASSERT_TRUE(decoded.LoadImage(rgba.EncodeToPNG()));
  EXPECT_EQ(decoded.width(), 37);
  EXPECT_EQ(decoded.height(), 23);
  EXPECT_EQ(decoded.GetPixels32(), pixels);

  // Float pixels are written as bytes; a one-channel atlas as grey.
  Texture2D hdr(1, 1, TextureFormat::RGBAFloat);
  // Out-of-range values clamp and the rest are rounded: 2.0 becomes 255, 0.5 x 255 = 127.5 becomes
  // 128, and -1.0 becomes 0.
  hdr.SetPixel(0, 0, {2.0f, 0.5f, -1.0f, 1.0f});
  ASSERT_TRUE(decoded.LoadImage(hdr.EncodeToPNG()));
  EXPECT_TRUE(Near(decoded.GetPixels32()[0], {255, 128, 0, 255}));
  Texture2D atlas(1, 1, TextureFormat::R8);
  // 0.6 x 255 = 153. The single channel comes back in red, green and blue, with full alpha.
  atlas.SetPixel(0, 0, {0.6f, 0, 0, 1});
  ASSERT_TRUE(decoded.LoadImage(atlas.EncodeToPNG()));
  EXPECT_EQ(decoded.GetPixels32()[0], (Color32{153, 153, 153, 255}));
}

TEST_F(TextureData, SparsePngsDecodePixelExact) {
  // Pictures as a decal texture is (transparent black, flat colour, hard edges), and what it is
  // not (noise, full rows), each through the sparse packing and back through the decoder.
  Random::InitState(11);
  // Each call draws four new random numbers, so the picture depends on the seed and on the order
  // in which the loop below visits the pixels.
  auto noise = [] {
    return Color32{static_cast<std::uint8_t>(Random::Range(0, 256)), static_cast<std::uint8_t>(Random::Range(0, 256)),
                   static_cast<std::uint8_t>(Random::Range(0, 256)), static_cast<std::uint8_t>(Random::Range(0, 256))};
  };
  struct Case {
    const char* what;
    int width, height;
    // Colour as a function of x and y, with y = 0 the first row handed to SetPixels32, which is
    // the bottom one.
    std::function<Color32(int, int)> pixel;
  };
  // The picture about the longest match has 64 + y lit pixels in row y, that is 256, 260 and so on
  // up to 288 bytes. These lengths lie on both sides of 258, the longest match deflate can
  // express. The one-row picture changes colour every 65 pixels, giving the values 0 to 10.
  const Case cases[] = {
      {"all transparent", 300, 200, [](int, int) { return Color32{0, 0, 0, 0}; }},
      {"noise", 37, 23, [&](int, int) { return noise(); }},
      {"one column", 1, 40, [](int, int y) { return Color32{0, 0, 0, static_cast<std::uint8_t>(y % 3 ? 0 : 200)}; }},
      {"one row", 700, 1, [](int x, int) { return Color32{static_cast<std::uint8_t>(x / 65), 9, 9, 255}; }},
      {"flat blocks between empty rows", 512, 300,
       [](int x, int y) {
         // The comparisons are strict: a block over rows 41 to 89 and columns 101 to 399, then
         // rows 201 and 202 lit across the full width, with empty rows before, between and after.
         const bool in = (y > 40 && y < 90 && x > 100 && x < 400) || (y > 200 && y < 203);
         return in ? Color32{230, 20, 20, 255} : Color32{0, 0, 0, 0};
       }},
      {"runs about the longest match", 259, 9,
       [](int x, int y) { return x < 64 + y ? Color32{7, 7, 7, 7} : Color32{0, 0, 0, 0}; }},
      {"a full opaque row under empty ones", 64, 64,
       [](int, int y) { return y == 63 ? Color32{255, 255, 255, 255} : Color32{0, 0, 0, 0}; }},
      // Runs that go on from row to row, empty rows after lit ones whose last byte is not zero,
      // and rows of every width past the eight bytes filtered at a time.
      {"one colour everywhere", 90, 50, [](int, int) { return Color32{40, 80, 120, 255}; }},
      {"stripes", 33, 70,
       [](int x, int y) { return (y / 3) % 2 ? Color32{0, 0, 0, 0} : Color32{static_cast<std::uint8_t>(x * 7), 1, 1, static_cast<std::uint8_t>(1 + x)}; }},
      // Big enough to be packed in bands: a flat run and a gradient across the bands' seams, a
      // band with nothing in it, and the last row lit.
      {"packed in bands", 1024, 400,
       [](int x, int y) {
         // Rows 61 to 139 are flat to the right of column 200, rows 180 to 229 hold the gradient,
         // and rows 230 to 398 are empty below the lit row 399. The cast wraps x + y at 256, so
         // the gradient repeats along the row.
         if (y == 399 || (y > 60 && y < 140 && x > 200)) return Color32{90, 10, 200, 255};
         if (y >= 180 && y < 230) return Color32{static_cast<std::uint8_t>(x + y), static_cast<std::uint8_t>(y), 3, 128};
         return Color32{0, 0, 0, 0};
       }},
      {"every row lit, in bands", 1024, 1024,
       [](int x, int y) { return Color32{static_cast<std::uint8_t>(x ^ y), static_cast<std::uint8_t>(y / 4), 0, 255}; }},
  };
  for (const Case& c : cases) {
    Texture2D t(c.width, c.height);
    std::vector<Color32> pixels(static_cast<std::size_t>(c.width) * c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) pixels[static_cast<std::size_t>(y) * c.width + x] = c.pixel(x, y);
    t.SetPixels32(pixels);
    // Starts at a size none of the cases has, so the width and height checks can't pass on a
    // texture that was left unchanged.
    Texture2D decoded(2, 2);
    ASSERT_TRUE(decoded.LoadImage(t.EncodeToSparsePNG())) << c.what;
    EXPECT_EQ(decoded.width(), c.width) << c.what;
    EXPECT_EQ(decoded.height(), c.height) << c.what;
    EXPECT_TRUE(decoded.GetPixels32() == pixels) << c.what;
  }
  // Pixel (1, 1) of a picture 3 wide is index 1 * 3 + 1 = 4. The pixels never set read back as
  // opaque black, since a one-channel texture has no alpha to lose.
  Texture2D atlas(3, 2, TextureFormat::R8);
  atlas.SetPixel(1, 1, {0.6f, 0, 0, 1});
  Texture2D decoded(2, 2);
  ASSERT_TRUE(decoded.LoadImage(atlas.EncodeToSparsePNG()));
  EXPECT_EQ(decoded.GetPixels32()[4], (Color32{153, 153, 153, 255}));
  EXPECT_EQ(decoded.GetPixels32()[0], (Color32{0, 0, 0, 255}));
}

TEST_F(TextureData, APngCarriesANoteOfWhatItWasMadeFrom) {
  Texture2D t(20, 10);
  t.SetPixel(3, 4, Color::red);
  const auto png = t.EncodeToSparsePNG("design", "0badf00d:28");
  // A view into `png`, which must therefore stay alive and unchanged while `bytes` is used.
  const std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
  EXPECT_EQ(Texture2D::PngText(bytes, "design"), "0badf00d:28");
  // A keyword has to match as a whole: the start of one is not enough.
  EXPECT_EQ(Texture2D::PngText(bytes, "desig"), std::nullopt);
  EXPECT_EQ(Texture2D::PngText(bytes, "other"), std::nullopt);
  Texture2D decoded(2, 2);
  ASSERT_TRUE(decoded.LoadImage(png)) << "a note is no trouble to a decoder";
  EXPECT_TRUE(decoded.GetPixels32() == t.GetPixels32());
  const auto plain = t.EncodeToSparsePNG();
  EXPECT_EQ(Texture2D::PngText({reinterpret_cast<const char*>(plain.data()), plain.size()}, "design"), std::nullopt);
  // Cut short, damaged in its lengths, or no PNG at all: no note, and no read past the end.
  for (std::size_t cut : {std::size_t{0}, std::size_t{7}, std::size_t{20}, std::size_t{40}, std::size_t{45}})
    EXPECT_EQ(Texture2D::PngText(bytes.substr(0, cut), "design"), std::nullopt) << cut;
  // The signature takes 8 bytes and the IHDR chunk 25, so the note's chunk begins at 33 with a
  // big-endian length. A first byte of 0x7f claims over two billion bytes, far past the end. Of
  // the cuts above, 7 falls in the signature, 20 in IHDR, 40 in the note's chunk type and 45
  // inside its keyword.
  std::string broken(bytes);
  broken[33] = '\x7f';  // the note's length
  EXPECT_EQ(Texture2D::PngText(broken, "design"), std::nullopt);
  EXPECT_EQ(Texture2D::PngText("design\0\x30", "design"), std::nullopt);
}

TEST_F(TextureData, PixelsOutsideTheImageWrapOrClamp) {
  Texture2D t(2, 1);
  t.SetPixel(0, 0, Color::red);
  t.SetPixel(1, 0, Color::green);
  struct Case {
    TextureWrapMode mode;
    int x;
    Color expected;
  };
  // With a width of 2, Repeat takes 2 to 0 and -1 to 1. The negative case matters because -1 % 2
  // is -1 in C++, not a valid column. Clamp takes 5 to 1 and -3 to 0.
  for (const Case c : {Case{TextureWrapMode::Repeat, 2, Color::red}, Case{TextureWrapMode::Repeat, -1, Color::green},
                       Case{TextureWrapMode::Clamp, 5, Color::green}, Case{TextureWrapMode::Clamp, -3, Color::red}}) {
    t.wrapMode = c.mode;
    EXPECT_TRUE(t.GetPixel(c.x, 0) == c.expected) << c.x;
  }
}

TEST_F(TextureTest, ReadPixelsCopiesRenderTexturesIntoTextures) {
  struct Case {
    RenderTextureFormat source;
    TextureFormat dest;
    Color clear;
    Color expected;
    float tolerance;
  };
  const Color c{0.3f, 0.6f, 0.9f, 0.4f};
  // Whatever passes through 8 bits may be off by one step of 1/255, even when it ends in a float
  // texture. Float to float keeps the red of 2, while an RGBA32 destination clamps it to 1.
  for (const Case k : {Case{RenderTextureFormat::ARGB32, TextureFormat::RGBA32, c, c, 1 / 255.f},
                       Case{RenderTextureFormat::ARGB32, TextureFormat::RGBAFloat, c, c, 1 / 255.f},
                       Case{RenderTextureFormat::ARGBFloat, TextureFormat::RGBAFloat, {2, 0.3f, 0, 1}, {2, 0.3f, 0, 1}, 1e-6f},
                       Case{RenderTextureFormat::ARGBFloat, TextureFormat::RGBA32, {2, 0.3f, 0, 1}, {1, 0.3f, 0, 1}, 1 / 255.f}}) {
    auto rt = std::make_shared<RenderTexture>(8, 4, 0, k.source);
    Camera* cam = AddCamera({0, 0, -10}, k.clear);
    cam->targetTexture = rt;
    // Disabled so that the explicit Render below is what draws it; a disabled camera can still be
    // rendered by hand.
    cam->SetEnabled(false);
    cam->Render();
    // ReadPixels takes its source from this global, so the old value is put back straight after
    // the copy, before `rt` goes out of scope and would leave the pointer dangling.
    RenderTexture* previous = RenderTexture::active;
    RenderTexture::active = rt.get();
    Texture2D copy(10, 10, k.dest);
    // Copies 4 x 2 pixels to columns 5 to 8 and rows 6 to 7. (8, 7) is the far corner of that area
    // and (4, 6) lies just outside its left edge.
    copy.ReadPixels({2, 1, 4, 2}, 5, 6);
    RenderTexture::active = previous;
    const Color got = copy.GetPixel(8, 7), untouched = copy.GetPixel(4, 6);
    EXPECT_NEAR(got.r, k.expected.r, k.tolerance);
    EXPECT_NEAR(got.g, k.expected.g, k.tolerance);
    EXPECT_NEAR(got.b, k.expected.b, k.tolerance);
    EXPECT_NEAR(got.a, k.expected.a, k.tolerance);
    EXPECT_TRUE(untouched == Color::clear) << "only the rectangle is copied";
    Object::DestroyImmediate(cam->gameObject());
  }
}

TEST_F(TextureTest, OneChannelTexturesAreDrawnAndReadAsGrey) {
  // A grey picture kept in one byte a pixel must come out grey, not red, on the GPU and on the CPU.
  auto texture = std::make_shared<Texture2D>(2, 2, TextureFormat::R8, true);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) texture->SetPixel(x, y, {0.6f, 0, 0, 1});
  // Only red was set, so green and blue of 0.6 show that the CPU read spreads the one channel.
  const Color cpu = texture->GetPixel(1, 0);
  EXPECT_NEAR(cpu.g, 0.6f, 1 / 255.f);
  EXPECT_NEAR(cpu.b, 0.6f, 1 / 255.f);
  MeshRenderer* quad = AddObject(PrimitiveType::Quad, {0, 0, 0}, "Unlit", Color::white, {40, 40, 1});
  quad->sharedMaterial()->SetMainTexture(texture);
  auto rt = std::make_shared<RenderTexture>(8, 4, 0, RenderTextureFormat::ARGB32);
  // The black background makes a quad that is missing or out of view fail the checks, as the
  // sampled pixel would then be 0 and not 0.6.
  Camera* cam = AddCamera({0, 0, -10}, Color::black);
  cam->targetTexture = rt;
  cam->SetEnabled(false);
  cam->Render();
  RenderTexture* previous = RenderTexture::active;
  RenderTexture::active = rt.get();
  Texture2D copy(8, 4);
  copy.ReadPixels({0, 0, 8, 4}, 0, 0);
  RenderTexture::active = previous;
  const Color got = copy.GetPixel(4, 2);
  EXPECT_NEAR(got.r, 0.6f, 2 / 255.f);
  EXPECT_NEAR(got.g, 0.6f, 2 / 255.f);
  EXPECT_NEAR(got.b, 0.6f, 2 / 255.f);
  EXPECT_NEAR(got.a, 1.f, 2 / 255.f);
  Object::DestroyImmediate(cam->gameObject());
  Object::DestroyImmediate(quad->gameObject());
}

TEST_F(TextureTest, ScreenshotWritesTheFrameAsAPng) {
  // Two cameras split the frame: blue below, red above.
  Camera* below = AddCamera({0, 0, -10}, Color::blue);
  // Viewport rectangles are fractions of the frame measured from its bottom, so y = 0 is the lower
  // half.
  below->rect = {0, 0, 1, 0.5f};
  Camera* above = AddCamera({0, 0, -10}, Color::red);
  above->rect = {0, 0.5f, 1, 0.5f};
  Step();
  // The test makes no `shots` folder itself, so saving has to cope with a path whose folder may
  // not be there yet.
  const std::string path = dataDir.path() + "/shots/frame.png";
  ASSERT_TRUE(Display::SaveScreenshot(path));
  auto shot = Texture2D::LoadFromFile(path);
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->width(), kWidth);
  EXPECT_EQ(shot->height(), kHeight);
  EXPECT_TRUE(shot->GetPixel(3, 3) == Color::blue);
  EXPECT_TRUE(shot->GetPixel(3, kHeight - 3) == Color::red);
}

TEST_F(TextureTest, FrameFollowsTheWindowSize) {
  Display::HandleResize(96, 48);
  EXPECT_EQ(Screen::width, 96);
  EXPECT_EQ(Screen::height, 48);
  AddCamera({0, 0, -10}, Color::green);
  Step();
  // The far corner of a 96 x 48 frame, which shows that the drawing covers the new size up to its
  // edge.
  EXPECT_TRUE(Near(ReadPixel(95, 47), {0, 255, 0, 255}));
  const std::string path = dataDir.path() + "/small.png";
  ASSERT_TRUE(Display::SaveScreenshot(path));
  EXPECT_EQ(Texture2D::LoadFromFile(path)->width(), 96);
}

}  // namespace
