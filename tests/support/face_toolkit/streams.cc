#include "tests/support/face_toolkit/streams.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/logging.h"

namespace test_support {
namespace {

std::vector<std::string> recorded_warnings;

}  // namespace

WarningRecorder::WarningRecorder()
    : previous_(pictor::ert_setMessageHandler(
          [](const char* text) { recorded_warnings.emplace_back(text); })) {
  recorded_warnings.clear();
}

WarningRecorder::~WarningRecorder() { pictor::ert_setMessageHandler(previous_); }

const std::vector<std::string>& WarningRecorder::warnings() const { return recorded_warnings; }

ScratchDirectory::ScratchDirectory()
    : path_(std::filesystem::temp_directory_path() / "face-toolkit-XXXXXX") {
  CHECK(mkdtemp(path_.data()) != nullptr);
}

ScratchDirectory::~ScratchDirectory() { std::filesystem::remove_all(path_); }

std::string ScratchDirectory::Write(const std::string& name, std::string_view bytes) const {
  const std::filesystem::path file = std::filesystem::path(path_) / name;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
  return file;
}

}  // namespace test_support
