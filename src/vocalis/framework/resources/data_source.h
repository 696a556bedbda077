// Opens the data files that a voice's definition names.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vocalis/framework/file/file_resource.h"
#include "vocalis/framework/status.h"

namespace google::protobuf {
class Message;
}

namespace speech::tts {

class DataSourceParams;

// The file that a voice's definition names by `path`, relative to `base_directory`: below it on the
// file system, links followed, anywhere in the package for assets. Null, after an ERROR line, for
// a path that leaves it, since a definition comes with downloaded data, or that holds a NUL.
// The path given has its empty and "." pieces dropped and each ".." resolved, so that what is
// checked is what is opened; OpenDataSource opens it and names it so in its messages.
std::optional<std::string> DataFilePath(const std::string& base_directory, std::string_view path);

// A base directory that starts with '/' lies in the file system; any other, the empty one too, in
// the application package (see SetAssetManager). Logs the reason and returns null on failure.
std::unique_ptr<FileResource> OpenDataSource(const std::string& base_directory,
                                             const DataSourceParams& params);

// Parses the whole file as a binary message or, failing that, as text. Fails with
// kStatusInvalidParams.
sarno::Res ReadProtoFromDataSource(const std::string& base_directory,
                                   const DataSourceParams& params, google::protobuf::Message* out);

}  // namespace speech::tts
