// Tokens and lines of the engine's text files, and of the text headers of its binary ones.
#pragma once

#include <string>

#include "vocalis/framework/file/file_resource.h"

namespace speech::fenra {

// Skips spaces and control characters and reads up to the next one, which it consumes. A token
// also ends after 8192 bytes. Empty at the end of the file.
std::string ReadToken(tts::FileResource& file);

// Reads a token; logs an error and returns false unless it is the expected one.
bool ExpectToken(const char* expected, tts::FileResource& file);

// The next line, however long, after StripWhitespace. Empty at the end of the file.
std::string ReadLine(tts::FileResource& file);

// The same, for loops: false when nothing was left to read, or the file cannot be read.
bool ReadLine(tts::FileResource& file, std::string* line);

}  // namespace speech::fenra
