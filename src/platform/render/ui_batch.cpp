// The UI's drawing backend: quads queued per pass, merged into one draw per run of equal texture
// and clip, drawn in one upload at End.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/render/gpu.h"

namespace {

// A run of consecutive quads that one draw call can cover because texture, shader variant and clip
// all match. Positions are counted in quads, so End multiplies by 6 to reach indices.
struct Batch {
  const Texture* texture;
  bool alphaOnly;
  bool clipped;
  Rect clip;
  std::size_t firstQuad;
  std::size_t quads;
};

struct UIState {
  bool active = false;
  int width = 0, height = 0;
  // Null stands for the display. The pointer is kept from Begin until End, so the target must live
  // that long.
  const RenderTexture* target = nullptr;
  std::vector<UIVertex> vertices;
  std::vector<Batch> batches;
  GLuint vao = 0, vbo = 0, ebo = 0;
  // How many quads the index buffer covers. It follows the buffer's contents and goes back to zero
  // whenever a new buffer is generated.
  std::size_t indexQuads = 0;
  unsigned generation = 0;
};
UIState g;

// Leaves the vertex array bound on both return paths, which the draws in End depend on.
void EnsureBuffers(std::size_t quads) {
  if (g.generation != gpu::Generation() || !g.vao) {
    g.generation = gpu::Generation();
    g.indexQuads = 0;
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ebo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    // The vertex array records this binding, so binding the array later brings the index buffer
    // with it, both for the refill below and for drawing.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    const GLsizei stride = sizeof(UIVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(UIVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(UIVertex, uv)));
    glEnableVertexAttribArray(2);
    // Normalized, so the colour bytes 0..255 reach the shader as 0..1.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(offsetof(UIVertex, color)));
  }
  glBindVertexArray(g.vao);
  if (quads <= g.indexQuads) return;
  // Growing at least twofold keeps refills rare: going from 100 to 101 quads builds indices for
  // 200.
  const std::size_t capacity = std::max<std::size_t>(quads, g.indexQuads * 2);
  std::vector<GLuint> indices;
  indices.reserve(capacity * 6);
  // Each quad becomes two triangles sharing the corner 0 to corner 2 diagonal; quad 1 gives 4, 5,
  // 6, 4, 6, 7.
  for (GLuint q = 0; q < capacity; ++q)
    for (GLuint i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(q * 4 + i);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)), indices.data(),
               GL_STATIC_DRAW);
  g.indexQuads = capacity;
}

}  // namespace

void UIBatch::Begin(int width, int height, RenderTexture* target) {
  // A pass still open is drawn first, before its size, target and queue are overwritten.
  if (g.active) End();
  g.active = true;
  // End divides by both sizes, so zero or less becomes 1.
  g.width = std::max(width, 1);
  g.height = std::max(height, 1);
  g.target = target;
  g.vertices.clear();
  g.batches.clear();
}

void UIBatch::Draw(const Texture* texture, const UIVertex* vertices, size_t count, const Rect* clip, bool alphaOnly) {
  // Drops an incomplete last quad: 10 vertices become 8. This keeps the vertex total a multiple of
  // 4, which the firstQuad arithmetic needs.
  count -= count % 4;
  if (!g.active || !vertices || count == 0) return;
  const std::size_t quads = count / 4;
  // Comparing with the last batch alone preserves the submission order; joining an earlier one
  // would change what blends over what.
  Batch* last = g.batches.empty() ? nullptr : &g.batches.back();
  const bool clipped = clip != nullptr;
  if (last && last->texture == texture && last->alphaOnly == alphaOnly && last->clipped == clipped &&
      (!clipped || last->clip == *clip)) {
    last->quads += quads;
  } else {
    // Must run before the insert below, while size / 4 is still the index of the first new quad.
    g.batches.push_back({texture, alphaOnly, clipped, clipped ? *clip : Rect{}, g.vertices.size() / 4, quads});
  }
  g.vertices.insert(g.vertices.end(), vertices, vertices + count);
}

void UIBatch::End() {
  if (!g.active) return;
  // Cleared ahead of the early returns, so a pass that cannot be drawn is dropped instead of
  // staying open.
  g.active = false;
  if (!gpu::Ready() || g.vertices.empty() || (!g.target && !Display::IsDrawing())) return;
  gpu::PassTimer timer(Graphics::Pass::UI);
  const gpu::Target target = gpu::TargetOf(g.target);
  // Text and pictures: two variants, as a uniform that chose between them would be loaded for
  // every pixel by the software renderer.
  const ShaderDefinition& ui = BuiltinShader("UI");
  const gpu::Program* programs[2] = {gpu::GetProgram(ui), gpu::GetProgram(ui, kAlphaOnly)};
  if (!target.fbo || !programs[0] || !programs[1]) return;

  EnsureBuffers(g.vertices.size() / 4);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.vertices.size() * sizeof(UIVertex)), g.vertices.data(),
               GL_STREAM_DRAW);
  gpu::BindFramebuffer(target.fbo);
  glViewport(0, 0, target.width, target.height);
  // Uniform values belong to a program, so both variants need the scale. At a width of 800 one
  // pixel is 2 / 800 = 0.0025 clip-space units.
  for (const gpu::Program* program : programs) {
    gpu::UseProgram(program->id);
    glUniform4f(program->Location("_ScreenParams"), 2.0f / g.width, 2.0f / g.height, 0, 0);
  }
  gpu::SetDepth(false, false);
  gpu::SetBlend(BlendMode::Alpha);
  gpu::SetCull(gpu::Cull::Off);
  // Clip rectangles are in the pass's pixels; the target may be larger or smaller.
  const float sx = static_cast<float>(target.width) / g.width, sy = static_cast<float>(target.height) / g.height;
  for (const Batch& b : g.batches) {
    GLuint texture = b.texture ? b.texture->GetNativeTexturePtr() : 0;
    if (!texture) texture = gpu::DefaultTextureId(DefaultTexture::White);
    gpu::BindTexture(1, texture);
    gpu::UseProgram(programs[b.alphaOnly ? 1 : 0]->id);
    if (b.clipped) {
      // Rounds outward so partly covered pixels stay inside: at scale 1.5, a clip from 3 to 5
      // becomes 4.5 to 7.5, then 4 to 8. An inverted clip ends up with size 0, as GL rejects
      // negative sizes.
      const int x0 = static_cast<int>(std::floor(b.clip.xMin() * sx)), y0 = static_cast<int>(std::floor(b.clip.yMin() * sy));
      const int x1 = static_cast<int>(std::ceil(b.clip.xMax() * sx)), y1 = static_cast<int>(std::ceil(b.clip.yMax() * sy));
      gpu::SetScissor(true, x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
    } else {
      gpu::SetScissor(false);
    }
    // The last argument is a byte offset into the index buffer: firstQuad 10 starts at index 60,
    // byte 240.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.quads * 6), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(b.firstQuad * 6 * sizeof(GLuint)));
    gpu::CountUIDraw();
  }
  gpu::SetScissor(false);
  glBindVertexArray(0);
}

int UIBatch::drawCallsLastFrame() { return gpu::UIDrawCalls(); }

namespace {
std::vector<Rect> g_opaqueAreas;
}
// Replaces the whole list, so references to elements obtained through opaqueAreas do not survive
// the call.
void UIBatch::SetOpaqueAreas(std::vector<Rect> areas) { g_opaqueAreas = std::move(areas); }
const std::vector<Rect>& UIBatch::opaqueAreas() { return g_opaqueAreas; }
