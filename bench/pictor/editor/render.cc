// A 12-megapixel photo from bitmap to result: the render's time, and the peak memory of all of it.
#include <cstring>

#include "bench/support/ratio.h"
#include "bench/support/vector_unit.h"
#include "tests/support/editor/editor_fixtures.h"

int main() {
  using namespace kelvra_editing_mobile;
  InstallSampleAssets();
  bench::PrintVectorUnit();
  const double memory_before = bench::PeakResidentBytes();
  const samples::RgbaImage photo = samples::LandscapePhoto(4000, 3000);

  PipelineParams params;
  params.lightStrength = 0.5f;
  params.colorStrength = 0.3f;
  params.popStrength = 0.5f;
  params.straightenAngle = 0.05f;
  params.look = 3;
  params.vignetteStrength = -0.3f;

  EditProcessor processor;
  CHECK(OpenPhoto(&processor, photo));
  CHECK(!Render(&processor, params).pixels.empty());
  bench::PrintRatio("peak memory, image to result / input bitmap",
                    bench::PeakResidentBytes() - memory_before, photo.pixels.size(), "< 6");

  const double render = bench::Seconds([&] {
    EditProcessor::Image result;
    CHECK(processor.RunPipeline(&result));
  });
  std::vector<uint8_t> copy(photo.pixels.size());
  const double memcpy = bench::Seconds([&] {
    std::memcpy(copy.data(), photo.pixels.data(), copy.size());
    bench::KeepAlive(copy);
  });
  bench::PrintRatio("render chain with every effect / memcpy", render, memcpy, "<= 60");
}
