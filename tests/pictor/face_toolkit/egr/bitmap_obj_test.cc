#include <gmock/gmock.h>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/egr/bitmap_obj.h"
#include "pictor/face_toolkit/egr/graphics.h"
#include "tests/pictor/face_toolkit/egr/bitmap_fixtures.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::TextOf;

TEST(BitmapObj, IsTheOneClassThatTheLibraryCreates) {
  egr_initLib();
  const ebs_ObjectPtr created(ebs_ObjectPtr::adopt(egr_create(0x200A)));
  const auto* bitmap = created.as<egr_BitmapObj>();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->size(), 0);
  EXPECT_EQ(bitmap->pixelType(), egr_LONG_RGB);
  EXPECT_EQ(bitmap->alignExp(), 2);
  EXPECT_EQ(bitmap->classId().id(), 0x200Au);

  EXPECT_TOOLKIT_ERROR(egr_create(0x2001),
                       "ebs_Object* egr_create( uint32 classIdA ): creation of class 'egr_Bitmap' "
                       "is disabled or not implemented");
  EXPECT_TOOLKIT_ERROR(egr_create(0x2004), "class 'egr_ExtCodecA' is disabled");
  EXPECT_TOOLKIT_ERROR(egr_create(0x200B),
                       "cannot create class of type number '8203' class is not registred");
}

TEST(BitmapObj, HasAClassHeaderOnlyInTheToolkitsOwnForms) {
  egr_BitmapObj object;
  static_cast<egr_Bitmap&>(object) = BitmapOf(egr_BYTE_GRAY, {{7, 200}});
  const std::string text = TextOf(object);
  EXPECT_THAT(text, testing::StartsWith("egr_BitmapObj "));
  EXPECT_THAT(text,
              testing::EndsWith(WrittenAs(BitmapOf(egr_BYTE_GRAY, {{7, 200}}), esm_IO_ASCII)));
  EXPECT_EQ(test_support::Parse<egr_BitmapObj>(text), object);
  EXPECT_EQ(test_support::Parse<egr_BitmapObj>(test_support::BinaryOf(object)), object);

  esm_OutMemStream bmp(esm_IO_BMP);
  object.write(bmp);
  EXPECT_EQ(bmp.bytes(), WrittenAs(BitmapOf(egr_BYTE_GRAY, {{7, 200}}), esm_IO_BMP));
  esm_OutMemStream old(esm_IO_BINARY_2);
  EXPECT_TOOLKIT_ERROR(object.write(old), "unsupported io type");
}

TEST(BitmapObj, AssignsAndComparesItsBitmap) {
  egr_BitmapObj object;
  static_cast<egr_Bitmap&>(object) = BitmapOf(egr_BYTE_GRAY, {{1, 2}});
  const ebs_Object& self = object;
  object.assignFrom(self);
  EXPECT_EQ(PixelsOf(object), (PixelRows{{1, 2}}));

  egr_BitmapObj other;
  other.assignFrom(object);
  EXPECT_TRUE(other.equals(object));
  other.setPixel(0, 0, 9);
  EXPECT_FALSE(other.equals(object));
  const ebs_ObjectPtr clone = object.clone();
  EXPECT_TRUE(clone->equals(object));

  EXPECT_TOOLKIT_ERROR(other.assignFrom(ebs_IntArr()),
                       "ebs_Object& egr_BitmapObj::operator=( const ebs_Object& objectA ) : cannot "
                       "convert class 'ebs_IntArr&' into 'egr_BitmapObj&'");
  EXPECT_EQ(other.getPixel(0, 0), 9);
  other.clear();
  EXPECT_EQ(other.size(), 0);
}

TEST(GraphicsPtr, EmptiesOnAnEmptyPointerAndRefusesOtherObjects) {
  egr_GraphicsPtr graphics;
  graphics = ebs_ObjectPtr();
  EXPECT_FALSE(graphics);
  const ebs_ObjectPtr bitmap(ebs_ObjectPtr::adopt(new egr_BitmapObj));
  EXPECT_TOOLKIT_ERROR(graphics = bitmap,
                       "cannot convert class 'egr_BitmapObj*' to 'egr_Graphics*'");
}

}  // namespace
}  // namespace pictor
