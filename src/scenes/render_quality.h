#pragma once
// The quality of the lit shading (content/config/render.json): what a weak GPU may go without.
#include <string>

struct RenderQuality {
  bool specular = true;            // the sun's highlights
  bool skyReflection = true;       // the sky's gradient in reflections (off: the horizon's colour)
  bool trilinearFiltering = true;  // blending between mipmap levels (off: bilinear)
  float bakedShadowTexel = 0.2f;   // metres of ground a texel of the static objects' shadow map covers

  template <class V>
  void Visit(V& v) {
    v("specular", specular);
    v("skyReflection", skyReflection);
    v("trilinearFiltering", trilinearFiltering);
    v("bakedShadowTexel", bakedShadowTexel);
  }

  // Into RenderSettings, for every scene drawn after.
  void Apply() const;
  // The shipped file, read once; a broken one is logged and the full quality kept.
  static const RenderQuality& Shipped();
};
