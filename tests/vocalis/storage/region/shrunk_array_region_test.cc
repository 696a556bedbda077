#include "vocalis/storage/region/shrunk_array_region.h"

#include <gtest/gtest.h>

#include <sstream>

namespace speech {
namespace {

TEST(ShrunkArrayRegion, OneSlotReadsBuiltAndStoredRegions) {
  const uint16_t values[] = {900, 1, 40};
  ShrunkArray array;
  ShrunkArray::Build(&array, values, 3);
  const ShrunkArrayRegion built(std::move(array));

  // 5, 0, 7 and 2 in three bits each.
  std::istringstream file(std::string("\xc5\x05\0\0\0\0\0\0", 8));
  const ShrunkArrayRegion stored({3, 0}, nlp_fst::MappedFile::Map(file, false, "", 8), 1);

  std::unique_ptr<ShrunkArray::Reader> slot;
  ShrunkArray::Reader* reader = GetRegionReader(&slot, built);
  EXPECT_EQ(reader->Get(2), 40);
  EXPECT_EQ(GetRegionReader(&slot, stored), reader);
  EXPECT_EQ(reader->Get(2), 7);
  EXPECT_EQ(GetRegionReader(&slot, ShrunkArrayRegion())->Get(2), 0);
}

}  // namespace
}  // namespace speech
