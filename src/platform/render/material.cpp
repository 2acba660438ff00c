// Materials: named properties over a shader, with the signature that lets the renderer draw
// materials differing only in per-instance values (colour, metallic, gloss) in one call.
#include <functional>

#include "platform/render/gpu.h"

namespace {

// Compares names rather than ids, scanning the shader's property list in order. The result points
// into that shader's definition, so it must not outlive the shader; null means the shader does not
// declare the property.
const PropertyDefinition* Declared(const Shader& shader, int id) {
  const std::string& name = Shader::PropertyName(id);
  for (const auto& p : shader.definition().properties)
    if (name == p.name) return &p;
  return nullptr;
}

}  // namespace

Material::Material(std::shared_ptr<Shader> shader) {
  if (!shader) {
    Log::Error("A material was made without a shader; it uses \"Standard\"");
    shader = Shader::Find("Standard");
  }
  shader_ = std::move(shader);
  renderQueue = shader_->renderQueue();
}

// The copy has its own property values but shares the shader and the textures. The cached
// signature and hash are not carried over.
Material::Material(const Material& other) {
  renderQueue = other.renderQueue;
  doubleSided = other.doubleSided;
  name = other.name;
  shader_ = other.shader_;
  properties_ = other.properties_;
}

// Built on the first call; later calls hand out the same object, so a change made through it shows
// wherever it is used.
std::shared_ptr<Material> Material::Default() {
  static const auto material = [] {
    auto m = std::make_shared<Material>(Shader::Find("Standard"));
    m->name = "Default-Material";
    return m;
  }();
  return material;
}

void Material::SetShader(std::shared_ptr<Shader> shader) {
  if (!shader) return;
  shader_ = std::move(shader);
  // The new shader's queue replaces any set by hand, so a custom renderQueue must be assigned
  // after this call. Stored properties stay.
  renderQueue = shader_->renderQueue();
  signatureDirty_ = true;
}

int Material::ColorId() {
  static const int id = Shader::PropertyToID("_Color");
  return id;
}
int Material::MainTexId() {
  static const int id = Shader::PropertyToID("_MainTex");
  return id;
}

const Material::Property* Material::Find(int id) const {
  for (const auto& p : properties_)
    if (p.id == id) return &p;
  return nullptr;
}

// The setters all come through here, which is why marking the signature stale in this one place is
// enough. The reference lasts only until the next new property grows the vector.
Material::Property& Material::Slot(int id) {
  signatureDirty_ = true;
  for (auto& p : properties_)
    if (p.id == id) return p;
  properties_.push_back({});
  properties_.back().id = id;
  return properties_.back();
}

void Material::SetColor(int id, const Color& c) { SetVector(id, {c.r, c.g, c.b, c.a}); }

Color Material::GetColor(int id) const {
  const Vector4 v = GetVector(id);
  return {v.x, v.y, v.z, v.w};
}

void Material::SetVector(int id, const Vector4& v) {
  Property& p = Slot(id);
  p.value = v;
  p.hasValue = true;
}

Vector4 Material::GetVector(int id) const {
  // A slot may exist only because a texture or its scale was set, so finding it is not enough:
  // without hasValue the shader's default still applies.
  if (const Property* p = Find(id); p && p->hasValue) return p->value;
  if (const PropertyDefinition* d = Declared(*shader_, id); d && d->kind != PropertyKind::Texture) return d->value;
  return {};
}

// Floats share storage with vectors: SetFloat(id, 0.5) stores {0.5, 0, 0, 0} and wipes any y, z
// and w set before.
void Material::SetFloat(int id, float f) { SetVector(id, {f, 0, 0, 0}); }
float Material::GetFloat(int id) const { return GetVector(id).x; }

void Material::SetTexture(int id, std::shared_ptr<Texture> t) {
  Property& p = Slot(id);
  p.isTexture = true;
  // Must be read before the move below, which leaves t null.
  p.hasTexture = t != nullptr;
  p.texture = std::move(t);
}

std::shared_ptr<Texture> Material::GetTexture(int id) const {
  const Property* p = Find(id);
  return p ? p->texture : nullptr;
}

void Material::SetTextureScale(std::string_view name, Vector2 scale) {
  Property& p = Slot(Shader::PropertyToID(name));
  p.isTexture = true;
  p.hasST = true;
  p.st.x = scale.x;
  p.st.y = scale.y;
}

Vector2 Material::GetTextureScale(std::string_view name) const {
  const Property* p = Find(Shader::PropertyToID(name));
  return p ? Vector2{p->st.x, p->st.y} : Vector2::one;
}

void Material::SetTextureOffset(std::string_view name, Vector2 offset) {
  Property& p = Slot(Shader::PropertyToID(name));
  p.isTexture = true;
  p.hasST = true;
  p.st.z = offset.x;
  p.st.w = offset.y;
}

Vector2 Material::GetTextureOffset(std::string_view name) const {
  const Property* p = Find(Shader::PropertyToID(name));
  return p ? Vector2{p->st.z, p->st.w} : Vector2::zero;
}

bool Material::HasProperty(int id) const { return Declared(*shader_, id) != nullptr || Find(id) != nullptr; }

// Appends raw bytes in the shader's declaration order: the shader's address, then each property
// without an instance slot. Textures count by address, not by content. Two red and blue materials
// match if their colour has an instance slot and the rest is equal.
const std::string& Material::BatchSignature() const {
  if (!signatureDirty_) return signature_;
  signature_.clear();
  auto put = [&](const void* data, std::size_t size) { signature_.append(static_cast<const char*>(data), size); };
  const Shader* s = shader_.get();
  put(&s, sizeof s);
  for (const auto& d : shader_->definition().properties) {
    if (d.instanceSlot >= 0) continue;
    const Property* p = Find(Shader::PropertyToID(d.name));
    if (d.kind == PropertyKind::Texture) {
      const Texture* t = p ? p->texture.get() : nullptr;
      // Scale 1 and offset 0, for a texture property never touched.
      const Vector4 st = p ? p->st : Vector4{1, 1, 0, 0};
      put(&t, sizeof t);
      put(&st, sizeof st);
    } else {
      const Vector4 v = p && p->hasValue ? p->value : d.value;
      put(&v, sizeof v);
    }
  }
  hash_ = std::hash<std::string>{}(signature_);
  signatureDirty_ = false;
  return signature_;
}

std::size_t Material::BatchHash() const {
  // Called for its side effect: it refreshes hash_ when a property or the shader has changed.
  BatchSignature();
  return hash_;
}
