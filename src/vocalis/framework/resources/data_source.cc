#include "vocalis/framework/resources/data_source.h"

#include <filesystem>
#include <system_error>

#include "base/logging.h"
#include "base/strings.h"
#include "vocalis/framework/file/asset_file_resource.h"
#include "vocalis/framework/file/memory_file_resource.h"
#include "vocalis/framework/file/paths.h"
#include "vocalis/framework/file/simple_file_resource.h"
#include "vocalis/framework/resources/proto_files.h"
#include "vocalis/schemas/params/data_source_params.pb.h"

namespace speech::tts {
namespace {

// A closed resource of the package when `assets` is given, else of the file system.
std::unique_ptr<FileResource> NewResource(DataSourceParams::Type type, AAssetManager* assets) {
  switch (type) {
    case DataSourceParams::FILE:
      if (assets != nullptr) return std::make_unique<AndroidAssetFileResource>(assets);
      return std::make_unique<SimpleFileResource>();
    case DataSourceParams::MEMORY:
      if (assets != nullptr) return std::make_unique<AndroidAssetMemoryFileResource>(assets);
      return std::make_unique<MmapFileResource>();
  }
  return nullptr;
}

// Whether `path` still lies below `root` once the links of both are followed: downloaded data may
// hold a link to anywhere. A path that cannot be resolved does not.
bool LinksStayBelow(const std::string& root, const std::string& path) {
  std::error_code error;
  std::string real_root = std::filesystem::weakly_canonical(root, error).string();
  if (error) return false;
  const std::string real_path = std::filesystem::weakly_canonical(path, error).string();
  if (error) return false;
  while (!real_root.empty() && real_root.back() == '/') real_root.pop_back();
  return real_path == real_root || base::StartsWith(real_path, real_root + '/');
}

}  // namespace

std::optional<std::string> DataFilePath(const std::string& base_directory, std::string_view path) {
  // The system would open the file named by the text before the NUL.
  const std::string joined = JoinPath(base_directory, path);
  if (joined.find('\0') != std::string::npos) {
    LOG(ERROR) << "Refusing data path \"" << base::ReplaceSubstrings(joined, {"\0", 1}, "\\0", true)
               << "\", which holds a NUL character";
    return std::nullopt;
  }
  // The package is one folder, so an asset path may reach any of it from the base directory. Its
  // assets are no links.
  const bool files = IsAbsolutePath(base_directory);
  std::optional<std::string> resolved =
      files ? PathBelow(base_directory, path) : PathBelow("", JoinPath(base_directory, path));
  if (resolved && files && !LinksStayBelow(base_directory, *resolved)) resolved.reset();
  if (!resolved) {
    LOG(ERROR) << "Refusing data path \"" << path << "\", which leaves \""
               << (files ? base_directory : "the package") << "\"";
  }
  return resolved;
}

std::unique_ptr<FileResource> OpenDataSource(const std::string& base_directory,
                                             const DataSourceParams& params) {
  if (params.path().empty()) {
    LOG(ERROR) << "No path specified for data resource!";
    return nullptr;
  }
  AAssetManager* assets = nullptr;
  if (!IsAbsolutePath(base_directory)) {
    assets = GetAssetManager();
    if (assets == nullptr) {
      LOG(ERROR) << "Asset manager is null";
      return nullptr;
    }
  }

  const std::optional<std::string> resolved = DataFilePath(base_directory, params.path());
  if (!resolved) return nullptr;
  const std::string& path = *resolved;
  std::unique_ptr<FileResource> resource = NewResource(params.type(), assets);
  if (!resource) {
    LOG(ERROR) << "Failed to open data source from \"" << path << "\" of type \"" << params.type()
               << "\"";
    return nullptr;
  }
  if (!resource->open(path)) {
    LOG(ERROR) << "Failed to open data resource from \"" << path << "\"";
    return nullptr;
  }
  return resource;
}

sarno::Res ReadProtoFromDataSource(const std::string& base_directory,
                                   const DataSourceParams& params, google::protobuf::Message* out) {
  const std::unique_ptr<FileResource> file = OpenDataSource(base_directory, params);
  if (!file) return sarno::Res(sarno::kStatusInvalidParams, "Failed to open proto data source");
  if (!ReadProtoFromFileResource(file.get(), out)) {
    return sarno::Res(sarno::kStatusInvalidParams, "Failed to process \"" + params.path() + "\"");
  }
  return sarno::Res();
}

}  // namespace speech::tts
