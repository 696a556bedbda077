// Short bursts cut by a shaking camera from the stabiliser tests' canvas, in the layout of
// burst.h.
#include <filesystem>
#include <fstream>
#include <opencv2/imgproc.hpp>
#include <string>

#include "tests/fuzz/stabilizer_frames/burst.h"
#include "tests/support/stabilize/scene.h"

namespace {

using namespace video::stabilization;

// The layout bytes that give `frames` frames of width x height.
std::string Layout(int frames, int width, int height, bool batch) {
  return {static_cast<char>(frames - 1), static_cast<char>(width - 16),
          static_cast<char>(height - 16), static_cast<char>(batch ? 1 : 0)};
}

bool WriteBurst(const std::filesystem::path& path, int frames, cv::Size size, bool batch) {
  const cv::Mat canvas = MakeCanvas(size + cv::Size(60, 60), frames);
  std::string bytes = Layout(frames, size.width, size.height, batch);
  for (int i = 0; i < frames; ++i) {
    cv::Mat rgba;
    cv::cvtColor(CutFrame(canvas, ShakyView(i), size), rgba, cv::COLOR_RGB2RGBA);
    bytes.append(reinterpret_cast<const char*>(rgba.data), rgba.total() * rgba.elemSize());
  }
  std::ofstream file(path, std::ios::binary);
  return file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())).flush().good();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path folder = argv[1];
  const bool written = WriteBurst(folder / "streaming", 4, cv::Size(48, 36), false) &&
                       WriteBurst(folder / "batch", 3, cv::Size(40, 40), true) &&
                       WriteBurst(folder / "pair", 2, cv::Size(64, 24), false);
  return written ? 0 : 1;
}
