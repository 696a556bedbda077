#include "base/file_bytes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace base {
namespace {

// A file cut after its size was taken, or while it is read, gives a short count, never a fault.
TEST(ReadAt, ReadsWhatTheFileHoldsWhenItIsRead) {
  std::string path = testing::TempDir() + "file_bytes_test.XXXXXX";
  const int file = mkstemp(path.data());
  ASSERT_GE(file, 0);
  unlink(path.c_str());
  std::string content(3 * 4096 + 5, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 251);
  ASSERT_EQ(write(file, content.data(), content.size()), static_cast<ssize_t>(content.size()));

  std::string bytes(content.size() + 10, '\0');
  EXPECT_EQ(ReadAt(file, 0, bytes.data(), content.size()), content.size());
  EXPECT_EQ(bytes.substr(0, content.size()), content);
  EXPECT_EQ(ReadAt(file, 4096, bytes.data(), content.size()), content.size() - 4096);
  EXPECT_EQ(bytes.substr(0, content.size() - 4096), content.substr(4096));

  ASSERT_EQ(ftruncate(file, 100), 0);
  EXPECT_EQ(ReadAt(file, 0, bytes.data(), content.size()), 100u);
  EXPECT_EQ(bytes.substr(0, 100), content.substr(0, 100));
  EXPECT_EQ(ReadAt(file, 4096, bytes.data(), 10), 0u);
  EXPECT_EQ(ReadAt(file, UINT64_MAX - 1, bytes.data(), 10), 0u);
  close(file);
  EXPECT_EQ(ReadAt(file, 0, bytes.data(), 10), 0u);
}

}  // namespace
}  // namespace base
