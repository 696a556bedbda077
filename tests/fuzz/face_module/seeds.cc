// The sample face finder and its parts, each in the text and the binary stream form.
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/esm/mem_stream.h"
#include "pictor/face_toolkit/vtk/module.h"
#include "samples/pictor/faces/face_samples.h"

namespace {

bool WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary);
  return file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())).flush().good();
}

std::string BinaryOf(std::string_view text) {
  pictor::esm_InMemStream in(text.data(), static_cast<uint32_t>(text.size()),
                             pictor::esm_IO_DETECT);
  pictor::ebs_ObjectRef object;
  in >> object;
  pictor::esm_OutMemStream out(pictor::esm_IO_BINARY);
  out << object;
  return out.bytes();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  pictor::vtk_initLib();
  const std::filesystem::path folder = argv[1];
  const std::string parts[] = {samples::SampleFaceFinderText(), samples::SampleFaceDetectorText(),
                               samples::SamplePoseDetectorText()};
  bool written = true;
  for (size_t i = 0; i < std::size(parts); ++i) {
    written &= WriteFile(folder / (std::to_string(i) + ".txt"), parts[i]);
    written &= WriteFile(folder / (std::to_string(i) + ".bin"), BinaryOf(parts[i]));
  }
  return written ? 0 : 1;
}
