// Parameter generation of a spectrum stream as a multiple of real time: a sentence of 3 s at
// 16 kHz and 80-sample frames, 40 coefficients with their deltas and accelerations, generated
// whole (with and without global variance) and frame by frame.
#include <random>
#include <vector>

#include "bench/support/ratio.h"
#include "vocalis/synthesis/hmm/generation/ml_parameter_stream.h"
#include "vocalis/synthesis/hmm/generation/rls_parameter_stream.h"

using namespace speech::fenra::hmm;

int main() {
  constexpr double kSeconds = 3;
  constexpr int kFrames = 600;  // 3 s of 5 ms frames.
  constexpr int kDims = 40;
  DynamicWindowSet windows;
  windows.Parse("1 1\n3 -0.5 0 0.5\n3 1 -2 1\n");
  const int m = kDims * windows.size();
  std::mt19937 random(1);
  std::uniform_real_distribution<float> value(-1, 1);
  std::vector<float> means(kFrames * m), precisions(kFrames * m);
  for (int i = 0; i < kFrames * m; ++i) {
    means[i] = value(random);
    precisions[i] = 1.5f + value(random);
  }
  GvModel gv{std::vector<double>(kDims, 0.3), std::vector<double>(kDims, 1.0)};

  for (bool use_gv : {false, true}) {
    MlParameterStream stream;
    stream.vector_length = m;
    stream.static_dim = kDims;
    stream.frames = kFrames;
    stream.windows = &windows;
    stream.gv_weight = 1;
    stream.gv_iterations = 25;
    std::vector<float> buffer(stream.WorkspaceSize(&gv));
    stream.BindWorkspace(buffer.data(), &gv);
    bench::PrintRatio(use_gv ? "times real time, whole, with GV" : "times real time, whole",
                      kSeconds, bench::Seconds([&] {
                        std::copy(means.begin(), means.end(), stream.mean);
                        std::copy(precisions.begin(), precisions.end(), stream.ivar);
                        stream.GenerateParameters(use_gv, false);
                        bench::KeepAlive(stream.par[0]);
                      }));
  }

  RlsMlParameterStream rls;
  std::vector<std::pair<float, float>> pdf(m);
  bench::PrintRatio("times real time, frame by frame", kSeconds, bench::Seconds([&] {
                      rls.Init(windows, m, kDims, 2, nullptr);
                      for (int t = 0; t < kFrames; ++t) {
                        for (int i = 0; i < m; ++i)
                          pdf[i] = {means[t * m + i], precisions[t * m + i]};
                        rls.SetPdf(pdf);
                        rls.Step(false, false, nullptr);
                      }
                      bench::KeepAlive(rls.output()[0]);
                    }));
}
