#include "pictor/face_toolkit/ebs/file_ref.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "pictor/face_toolkit/ebs/collections/object_list.h"
#include "pictor/face_toolkit/ebs/collections/strings.h"
#include "pictor/face_toolkit/ebs/paths.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/esm/file_stream.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

class FileRefTest : public testing::Test {
 protected:
  FileRefTest() {
    const std::string searchPath = " " + folder.path() + "/first; " + folder.path() + "\\second\\";
    setenv("QOR_PATH", searchPath.c_str(), 1);
    folder.Write("first/both", "ebs_IntObj 1");
    folder.Write("second/both", "ebs_IntObj 2");
    folder.Write("second/number", Bytes(Header(26), 3));
    folder.Write("local/number", "ebs_IntObj 4");
  }
  ~FileRefTest() override { unsetenv("QOR_PATH"); }

  // Reads a T from a file in the folder "local".
  template <class T>
  T ReadLocal(const std::string& text) {
    return esm_InFStream(folder.Write("local/main", text)).value<T>();
  }

  ScratchDirectory folder;
};

TEST_F(FileRefTest, NamesAreLocalOrFollowTheSearchPath) {
  const std::pair<std::string, int32_t> cases[] = {{"both", 1},
                                                   {"number", 3},
                                                   {"./number", 4},
                                                   {".\\number", 4},
                                                   {folder.path() + "/second/both", 2}};
  for (const auto& [name, value] : cases) {
    const std::string quoted = '"' + name + '"';
    EXPECT_EQ(ReadLocal<ebs_ObjectRef>(quoted).object<ebs_IntObj>().value(), value);
    EXPECT_EQ(ReadLocal<ebs_ObjectFRef>(quoted).object<ebs_IntObj>().value(), value);
    EXPECT_EQ(ReadLocal<ebs_ObjectRef>("ebs_ObjectFRef to " + quoted).object<ebs_IntObj>().value(),
              value);
  }
  EXPECT_EQ(ebs_locateFile("no\\such").str(), "no/such");
  EXPECT_EQ(ebs_locateFile("C:/both").str(), "C:/both");
}

TEST_F(FileRefTest, AccessibleWhenLoadedOrItsFileCanBeReadWhereLoadingLooks) {
  EXPECT_FALSE(ebs_ObjectFRef().accessible());
  ebs_ObjectFRef held;
  held = ebs_IntObj(1);
  EXPECT_TRUE(held.accessible());
  ebs_ObjectFRPtr onSearchPath;
  onSearchPath.referToFile("number");  // only in the second folder of the search path
  EXPECT_TRUE(onSearchPath.accessible());
  EXPECT_FALSE(onSearchPath.loaded());  // asking reads nothing
  ebs_ObjectFRPtr missing;
  missing.referToFile("no/such/file");
  EXPECT_FALSE(missing.accessible());
  // Explicitly local names lie beside the file that names them, not on the search path.
  EXPECT_TRUE(ReadLocal<ebs_ObjectFRef>("\"./number\"").accessible());
  EXPECT_FALSE(ReadLocal<ebs_ObjectFRef>("\"./both\"").accessible());
}

TEST_F(FileRefTest, AFileIsReadAtFirstUseAndCanBeUnloadedOrInlined) {
  auto list = ReadLocal<ebs_ObjectList>(R"(ebs_ObjectList ebs_ObjectFList "./late" end_of_list)");
  const auto& files = list.object<ebs_ObjectFList>(0);
  EXPECT_THROW(files.object(0), esm_NotFoundError);
  folder.Write("local/late", "ebs_IntObj 5");
  EXPECT_EQ(files.object<ebs_IntObj>(0).value(), 5);
  folder.Write("local/late", "ebs_IntObj 6");
  list.unload(0, false);
  EXPECT_EQ(files.object<ebs_IntObj>(0).value(), 5);
  list.unload(0, true);
  list.resolveFileRefs();
  EXPECT_EQ(TextOf(files), "ebs_ObjectFList \nebs_ObjectFRef to ebs_IntObj 6 \nend_of_list\n");
}

TEST_F(FileRefTest, AnEmptyFileGivesNoObjectAndOnlyItsUseThrows) {
  folder.Write("local/empty", "");
  EXPECT_TRUE(ReadLocal<ebs_ObjectRef>("\"./empty\"").empty());
  auto reference = ReadLocal<ebs_ObjectFRef>("\"./empty\"");
  EXPECT_EQ(reference.get(), nullptr);
  EXPECT_THROW(reference.object(), ert_Error);
  reference.resolveFileRefs();
  EXPECT_TRUE(reference.empty());
}

TEST_F(FileRefTest, AnExtensionCanNameTheClass) {
  folder.Write("first/files.LST", R"("both" "number")");
  EXPECT_EQ(Parse<ebs_ObjectFRef>("\"files.LST\"").object<ebs_ObjectFList>().size(), 2);
  EXPECT_STREQ(ebs_extensionClassName("PNG"), "eim_RGBByteImage");
  EXPECT_STREQ(ebs_extensionClassName("pgm"), "eim_ByteImage");
}

TEST_F(FileRefTest, ListsComeFromFilesNamesAndOtherCollections) {
  folder.Write("second/list", "ebs_ObjectList { ebs_IntObj 1 }");
  const auto expected = Parse<ebs_ObjectList>("ebs_ObjectList { ebs_IntObj 1 }");
  for (const std::string& text :
       {std::string("ebs_ObjectList load \"list\""), std::string("\"both\" end_of_list"),
        std::string("ebs_ObjectFList \"both\""), std::string("ebs_ObjectArr { ebs_IntObj 1 }"),
        "ebs_StringListObj \"" + folder.path() + "/local/../first/both\""}) {
    EXPECT_TRUE(Parse<ebs_ObjectList>(text) == expected) << text;
  }
}

TEST_F(FileRefTest, ReadsTheOldPointerForms) {
  for (const char* text : {"data: ebs_IntObj 1", "ebs_IntObj 1", "file =  both\r\n"}) {
    EXPECT_EQ(Parse<ebs_ObjectFRPtr>(text).object<ebs_IntObj>().value(), 1) << text;
  }
  for (const std::string& bytes : {Bytes(true, Header(26), 1), Bytes(false, "both\n")}) {
    EXPECT_EQ(Parse<ebs_ObjectFRPtr>(bytes, esm_IO_BINARY).object<ebs_IntObj>().value(), 1);
  }
}

TEST_F(FileRefTest, EndlessNestingIsAnError) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "ebs_ObjectList { ";
  for (const std::string& text :
       {deep, std::string("\"./main\""), std::string("ebs_ObjectFRef to \"./main\""),
        "ebs_ObjectList load \"" + folder.path() + "/local/main\""}) {
    EXPECT_TOOLKIT_ERROR(ReadLocal<ebs_ObjectRef>(text), "nested too deeply");
  }
  const auto readLoop = [&] { return ReadLocal<ebs_ObjectFList>("ebs_ObjectFList \"./main\""); };
  EXPECT_TOOLKIT_ERROR(readLoop().resolveFileRefs(), "nested too deeply");
  EXPECT_TOOLKIT_ERROR(readLoop().equals(readLoop()), "nested too deeply");
  EXPECT_TOOLKIT_ERROR(ebs_ObjectFList().copy(readLoop()), "nested too deeply");
}

TEST(ObjectRefTest, ChecksTheClassOfItsObject) {
  ebs_ObjectRef reference;
  EXPECT_EQ(ErrorOf([&] { reference.object<ebs_IntObj>(); }),
            "ert_Error ebs_Object& ebs_ObjectRef::object( const ebs_ClassId& cidA ): cidA = "
            "ebs_IntObj no object is referenced");
  reference.create<ebs_FloatObj>();
  EXPECT_EQ(reference->refCount(), 1);
  EXPECT_TOOLKIT_ERROR(std::as_const(reference).object<ebs_IntObj>(),
                       "cidA ) const: cannot cast 'ebs_FloatObj&' to 'ebs_IntObj&'");
}

}  // namespace
}  // namespace pictor
