/*
 * Reads the shading options from the content folder once and copies them into the global render
 * settings.
 */
#include "scenes/render_quality.h"

#include "platform/core/core.h"
#include "platform/render/render.h"
#include "platform/storage/storage.h"

void RenderQuality::Apply() const {
  RenderSettings::specular = specular;
  RenderSettings::skyReflection = skyReflection;
  RenderSettings::trilinearFiltering = trilinearFiltering;
  RenderSettings::bakedShadowTexel = bakedShadowTexel;
}

const RenderQuality& RenderQuality::Shipped() {
  static const RenderQuality quality = [] {
    RenderQuality q;
    std::string error;
    if (!Json::ReadFile(Paths::ContentPath("config/render.json"), q, &error)) {
      Log::Error(error);
      // Starts over from the struct's defaults, whatever the failed read left in q.
      q = RenderQuality{};
    }
    return q;
  }();
  return quality;
}
