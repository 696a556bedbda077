// Writes the face modules made from the trained cascade as the face module files of the assets,
// under <folder>/assets/face_detection (the editor's and the collage's, which are the same module),
// the hand-made module that finds the drawn faces under the same names in
// <folder>/drawn_faces/face_detection, and two grey photos with drawn faces, <folder>/faces.pgm and
// <folder>/wide_face.pgm. Each photo names its faces in comment lines "# face x y scale": the
// corner of the face's model window and its enlargement.
#include <exception>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <string>

#include "samples/pictor/faces/cascade_modules.h"
#include "samples/pictor/faces/face_samples.h"

namespace {

struct Face {
  float x, y, scale;
};

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  return file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())).flush().good();
}

bool WriteModules(const std::filesystem::path& folder, const std::string& finder) {
  const std::filesystem::path models = folder / "face_detection";
  std::filesystem::create_directories(models);
  return WriteFile(models / "PFFspeed_702.emd", finder) &&
         WriteFile(models / "DIRurez_505_frontalonly.emd", finder);
}

bool WritePhoto(const std::filesystem::path& path, int width, int height,
                std::initializer_list<Face> faces, unsigned seed) {
  samples::GreyImage photo(width, height, 90);
  std::string header = "P5\n";
  for (const Face& face : faces) {
    samples::DrawFace(photo, face.x, face.y, face.scale);
    header += "# face " + std::to_string(face.x) + " " + std::to_string(face.y) + " " +
              std::to_string(face.scale) + "\n";
  }
  samples::AddNoise(photo, 10, seed);
  header += std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  return WriteFile(path, header + std::string(photo.pixels.begin(), photo.pixels.end()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path folder = argv[1];
  std::string finder;
  try {
    finder = samples::CascadeFaceFinderText(
        samples::ReadTrainedCascade(samples::FrontalFaceCascadePath()));
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
  bool written = WriteModules(folder / "assets", finder) &&
                 WriteModules(folder / "drawn_faces", samples::SampleFaceFinderText());
  written &= WritePhoto(folder / "faces.pgm", 320, 240, {{40, 40, 4}, {200, 100, 3}}, 21);
  written &= WritePhoto(folder / "wide_face.pgm", 480, 120, {{376, 12, 4}}, 22);
  return written ? 0 : 1;
}
