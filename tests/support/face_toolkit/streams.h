// Helpers for tests of anything that the face toolkit stores or reports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/esm/mem_stream.h"

// A test program starts the toolkit before its first test. Benchmarks, which have no test
// framework, start it themselves, and the tests of the layers below the registry have none.
#if defined(GOOGLETEST_INCLUDE_GTEST_GTEST_H_) && !defined(FACE_TOOLKIT_BELOW_REGISTRY)
#include "tests/support/face_toolkit/toolkit_start.h"
#endif

namespace test_support {

template <class T>
std::string Written(const T& value, pictor::esm_IOType type) {
  pictor::esm_OutMemStream out(type);
  out << value;
  return out.bytes();
}

template <class T>
std::string TextOf(const T& value) {
  return Written(value, pictor::esm_IO_ASCII);
}

template <class T>
std::string BinaryOf(const T& value) {
  return Written(value, pictor::esm_IO_BINARY);
}

// Reads a T. The form is detected from the class header; a value without one needs it given.
template <class T>
T Parse(std::string_view bytes, pictor::esm_IOType type = pictor::esm_IO_DETECT) {
  return pictor::esm_InMemStream(bytes, type).value<T>();
}

// Hand-written binary data: numbers as their little-endian bytes, strings as they are.
template <class... Parts>
std::string Bytes(const Parts&... parts) {
  std::string bytes;
  const auto add = [&bytes](const auto& part) {
    if constexpr (std::is_arithmetic_v<std::decay_t<decltype(part)>>) {
      bytes.append(reinterpret_cast<const char*>(&part), sizeof part);
    } else {
      bytes += part;
    }
  };
  (add(parts), ...);
  return bytes;
}

// The binary header of the class with that id.
inline std::string Header(uint32_t class_id) { return Bytes('\0', '\3', class_id); }

// The text of the ert_Error that the action throws, or "no error".
template <class Action>
std::string ErrorOf(Action&& action) {
  try {
    action();
  } catch (const pictor::ert_Error& error) {
    return error.message();
  }
  return "no error";
}

// Expects the statement to throw an ert_Error whose text contains `part`.
#define EXPECT_TOOLKIT_ERROR(statement, part) \
  EXPECT_PRED_FORMAT2(::testing::IsSubstring, part, ::test_support::ErrorOf([&] { statement; }))

// Collects the toolkit's warnings while it lives.
class WarningRecorder {
 public:
  WarningRecorder();
  ~WarningRecorder();

  const std::vector<std::string>& warnings() const;

 private:
  pictor::ert_MessageHandler previous_;
};

// A fresh directory that is removed with the object.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();

  const std::string& path() const { return path_; }

  // Writes a file, making its folders, and returns its path.
  std::string Write(const std::string& name, std::string_view bytes) const;

 private:
  std::string path_;
};

}  // namespace test_support
