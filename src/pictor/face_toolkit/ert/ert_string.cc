#include "pictor/face_toolkit/ert/ert_string.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "pictor/face_toolkit/ert/error.h"

namespace pictor {
namespace {

bool isUpperCase(char character) { return character >= 'A' && character <= 'Z'; }
bool isLetter(char character) {
  return isUpperCase(character) || (character >= 'a' && character <= 'z');
}

}  // namespace

void ert_String::grow(int32_t count) { textE.reserve(textE.size() + std::max(count, 0)); }

ert_String ert_String::subString(int32_t position, int32_t count) const {
  if (position < 0 || position >= length() || count <= 0) return {};
  return textE.substr(position, count);
}

int32_t ert_String::find(std::string_view text, int32_t from) const {
  const size_t position = textE.find(text, std::max(from, 0));
  return position == std::string::npos ? -1 : static_cast<int32_t>(position);
}

bool ert_String::find(std::string_view text, int32_t from, int32_t& position) const {
  const int32_t found = find(text, from);
  if (found >= 0) position = found;
  return found >= 0;
}

void ert_String::insert(int32_t position, const char* text) {
  if (position < 0 || position > length()) {
    throw ert_RangeError(
        "ert_TmplString< T >& ert_TmplString< T >::insert( int32 positionA, const T* subCStringA "
        "): insertion past end of string at position %i;*this: '%s', subString: '%s', length = %i",
        position, textE, text, length());
  }
  textE.insert(position, text ? text : "");
}

void ert_String::erase(int32_t position, int32_t count) {
  if (position >= 0 && position < length() && count > 0) textE.erase(position, count);
}

void ert_String::replace(std::string_view text, std::string_view replacement) {
  if (text.empty()) return;
  for (size_t position = textE.find(text); position != std::string::npos;
       position = textE.find(text, position + replacement.size())) {
    textE.replace(position, text.size(), replacement);
  }
}

bool ert_String::absolutePath() const {
  if (textE[0] == '/') return true;
  return length() >= 3 && isLetter(textE[0]) && textE[1] == ':' && textE[2] == '/';
}

void ert_String::normalizePath() {
  useForwardSlashes();
  if (!absolutePath()) *this = esm_currentDir() + "/" + *this;

  for (int32_t dot = find("/./"); dot >= 0; dot = find("/./", dot)) erase(dot, 2);

  for (int32_t dots = find("/../"); dots >= 0;) {
    const size_t slash = dots == 0 ? std::string::npos : textE.rfind('/', dots - 1);
    if (slash == std::string::npos) {
      ert_printMessage(
          "void ert_TmplString< T >::normalizePath(): processed path contains parent directory "
          "string '..' but parent directory cannot be determined");
      return;
    }
    const auto parent = static_cast<int32_t>(slash);
    erase(parent, dots + 3 - parent);
    dots = find("/../", parent);
  }
}

ert_String ert_String::lowerCaseExtension() const {
  const size_t dot = textE.rfind('.');
  if (dot == std::string::npos) return {};
  std::string extension = textE.substr(dot + 1);
  for (char& character : extension) {
    if (isUpperCase(character)) character = static_cast<char>(character - 'A' + 'a');
  }
  return extension;
}

ert_String esm_currentDir() {
  for (std::string buffer(32, 0);; buffer.resize(2 * buffer.size())) {
    if (getcwd(buffer.data(), buffer.size())) return buffer.c_str();
    if (errno != ERANGE) break;
  }
  ert_printMessage("ert_String esm_currentDir(): cannot determine current directory");
  return {};
}

void esm_currentDir(ert_String& directory) { directory = esm_currentDir(); }

}  // namespace pictor
