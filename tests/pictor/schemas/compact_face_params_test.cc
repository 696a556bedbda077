// Face records are stored in edit lists and read back by later versions of the application, so
// what a record holds must come back byte for byte, whatever this version can read of it. The bytes
// here are written by hand from the wire format.
#include "pictor/schemas/compact_face_params.pb.h"

#include <gtest/gtest.h>

namespace kelvra_editing_core {
namespace {

using namespace std::string_literals;

TEST(CompactFaceParamsTest, NodeIdsOutsideTheTypesAndRawBytesSurviveARoundTrip) {
  const std::string stored =
      // A landmark at (3, 4) of node 7, a node this version does not name.
      "\x2A\x08\x0A\x04\x08\x03\x10\x04\x10\x07"
      // An extended landmark of node 300, and one whose node was never set.
      "\x32\x07\x0A\x02\x08\x01\x10\xAC\x02"
      "\x32\x04\x0A\x02\x08\x02"
      // Field 31: bytes that are no text.
      "\xFA\x01\x03\xFF\x00\x80"s;
  CompactFaceParams face;
  ASSERT_TRUE(face.ParseFromString(stored));

  ASSERT_EQ(face.landmarks_size(), 1);
  EXPECT_EQ(face.landmarks(0).position().y(), 4);
  EXPECT_FALSE(face.landmarks(0).has_type());
  EXPECT_EQ(face.landmarks(0).type(), 0);
  ASSERT_EQ(face.extended_landmarks_size(), 2);
  EXPECT_EQ(face.extended_landmarks(0).type(), 300);
  EXPECT_EQ(face.extended_landmarks(1).type(), 15000);
  EXPECT_EQ(face.bytes_31(), "\xFF\x00\x80"s);

  EXPECT_EQ(face.SerializeAsString(), stored);
  EXPECT_EQ(CompactFaceParams(face).SerializeAsString(), stored);
}

}  // namespace
}  // namespace kelvra_editing_core
