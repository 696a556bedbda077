// Stands in for the virtual machine and its StringHandler, so that C++ tests can run code which
// normalises text. One lives at a time; without one, normalisation fails.
//
//   const test_support::FakeJvm jvm;   // Every text counts as normalised already.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace test_support {

class FakeJvm {
 public:
  // Gets "normalizeNFC" or "normalizeNFKC", and the text. No result stands for a Java exception.
  using Handler =
      std::function<std::optional<std::string>(const std::string& method, const std::string& text)>;

  explicit FakeJvm(Handler handler = [](auto&, auto& text) { return text; });
  ~FakeJvm();
  FakeJvm(const FakeJvm&) = delete;
  FakeJvm& operator=(const FakeJvm&) = delete;

  // Whether the calling thread has an exception pending, or is still attached.
  static bool ThreadIsInUse();

  // Where the calling thread's last attachment asked the environment to be written.
  static const void* LastAttachSlot();

 private:
  const Handler handler_;
};

}  // namespace test_support
