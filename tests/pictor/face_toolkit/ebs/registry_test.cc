#include "pictor/face_toolkit/ebs/registry/registry.h"

#include <gtest/gtest.h>

#include <thread>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

// In a process of its own, so that nothing has been started yet.
TEST(RegistryDeathTest, StartsFromManyThreadsAndAnyLibrary) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto startAll = [] {
    vop_initLib();
    std::vector<std::thread> threads;
    for (const auto start : {vin_initLib, vcr_initLib, vfr_initLib, ebs_initToolkit}) {
      threads.emplace_back([start] {
        start();
        ebs_FloatObj().clone();
      });
    }
    for (std::thread& thread : threads) thread.join();
    std::exit(0);
  };
  EXPECT_EXIT(startAll(), testing::ExitedWithCode(0), "");
}

// Nothing but the start-up registers a class: before it, a name is not found and creation by id
// still works. In a process of its own, so that nothing has been started yet.
TEST(RegistryDeathTest, FindsNoClassBeforeTheStartUp) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto lookUp = [] {
    bool found = ebs_classExists("ebs_FloatObj") || ebs_validClassId(25);
    const std::string error = ErrorOf([] { ebs_classId("ebs_FloatObj"); });
    found |=
        error.find("could not find libary with tag 'bs' in branch 'Kernel'") == std::string::npos;
    const ebs_Object* created = ebs_create(25);  // the process ends below
    std::exit(found || ebs_branch(0).size() != 0 || !created ? 1 : 0);
  };
  EXPECT_EXIT(lookUp(), testing::ExitedWithCode(0), "");
}

TEST(RegistryTest, FindsClassesByNameAndId) {
  const std::pair<const char*, uint32_t> classes[] = {
      {"ebs_FloatObj", 25},
      {"epi_Module", 45071},
      {"vfr_VdeFaceFinder", 4198401},
      {"vin_HmsTileMergeScanInt8Tracer", 1 << 22 | 50 << 12 | 38}};
  for (const auto& [name, id] : classes) {
    EXPECT_EQ(ebs_classId(name).id(), id);
    EXPECT_STREQ(ebs_ClassId(id).name(), name);
  }
  EXPECT_TRUE(ebs_classId("egp_BunchGraph").isDerivedFrom(ebs_classId("egp_Graph")));
  EXPECT_EQ(ebs_classId("vcr_IdxSim").base(), nullptr);

  for (const char* name : {"", "e", "ebs_NoClass", "removed", "erf_Feature", "eap_X"}) {
    EXPECT_FALSE(ebs_classExists(name)) << name;
  }
  for (const uint32_t id : {0, 48, 32 << 12 | 1, 2 << 22 | 1, 15 << 22}) {
    EXPECT_FALSE(ebs_validClassId(id)) << id;
  }
  EXPECT_TOOLKIT_ERROR(ebs_classId("qbs_X"), "could not find branch of class name qbs_X");
  EXPECT_TOOLKIT_ERROR(ebs_classId("ezz_X"),
                       "could not find libary with tag 'zz' in branch 'Kernel'");
  EXPECT_TOOLKIT_ERROR(ebs_classId("ebs_X"), "could not find class 'ebs_X' in library 'Basic'");
}

TEST(RegistryTest, TheStartUpRegistersAllLibrariesButOne) {
  int registered = 0;
  for (const uint32_t branch : {0, 1}) {
    for (const ebs_LibId& library : ebs_branch(branch)) {
      registered += library.size() > 0 && std::string(library.name()) != "Reserved";
    }
  }
  EXPECT_EQ(registered, 34);
}

TEST(RegistryTest, SaysWhyAClassCannotBeCreated) {
  EXPECT_EQ(
      ErrorOf([] { ebs_create(0); }),
      "ert_Error ebs_Object* ebs_create( uint32 classIdA ): creation of class 'ebs_NoClass' is "
      "disabled or not implemented");
  EXPECT_TOOLKIT_ERROR(ebs_create(48), "type number '48' class is not registred");
  EXPECT_TOOLKIT_ERROR(ebs_classId("ebs_DataCarrier").create(), "'ebs_DataCarrier' is disabled");
  EXPECT_TOOLKIT_ERROR(epi_create(45062),
                       "epi_create( uint32 classIdA ): creation of class 'removed'");
  EXPECT_TOOLKIT_ERROR(ebs_ObjectPtr().create(ebs_String::classId()),
                       "'ebs_String' is not derived from ebs_Object");
}

// Only a row's own id creates it: the same class number in another library or branch does not.
TEST(RegistryTest, CreatesOnlyTheIdsOfItsOwnLibrary) {
  EXPECT_EQ(ebs_ObjectPtr::adopt(ebs_create(25))->classId().id(), 25u);
  for (const uint32_t id : {1u << 12 | 25, 1u << 22 | 25}) {
    EXPECT_TOOLKIT_ERROR(ebs_create(id), "creation of class 'ebs_FloatObj' is disabled") << id;
  }
}

TEST(RegistryTest, RefusesFaultyTables) {
  ebs_initToolkit();
  static ebs_ClassId misnumbered[] = {ebs_classRow(5, 1, "eap_A")};
  static ebs_ClassId orphaned[] = {ebs_classRow(6, 0, "eit_A", "eit_Missing")};
  EXPECT_TOOLKIT_ERROR(ebs_registerLib(0, misnumbered, 1, nullptr),
                       "'Basic' in branch 'Kernel' twice");
  EXPECT_EQ(ebs_branch(0).begin()->size(), 48);
  EXPECT_TOOLKIT_ERROR(ebs_registerLib(32, misnumbered, 1, nullptr),
                       "'32' is out of range [0, 31]");
  EXPECT_TOOLKIT_ERROR(vbs_registerLib(1075, misnumbered, 1, nullptr),
                       "'51' is out of range [0, 50]");
  EXPECT_TOOLKIT_ERROR(ebs_registerLib(5, misnumbered, 1, nullptr), "masked class id number '1'");
  EXPECT_TOOLKIT_ERROR(ebs_registerLib(6, orphaned, 1, nullptr), "find base class 'eit_Missing'");
}

std::string OldHeader(int16_t branch, int16_t library, int16_t position) {
  return Bytes('\1', branch, int16_t{77}, library, position);
}

TEST(ClassHeaderTest, PeeksWithoutConsumingAndReadsEveryForm) {
  for (const std::string& header : {std::string("ebs_FloatObj"), Header(25), OldHeader(0, 0, 25)}) {
    esm_InMemStream in(header);
    EXPECT_EQ(ebs_ClassId::peek(in).id(), 25);
    EXPECT_EQ(in.value<ebs_ClassId>().id(), 25);
    EXPECT_TRUE(in.eof());
  }
  for (const std::string& junk : {std::string("end_of_list"), Header(99), Header(25).substr(0, 5),
                                  OldHeader(0, 0, 4096 + 25), OldHeader(-1, 0, 25)}) {
    esm_InMemStream in(junk);
    EXPECT_FALSE(ebs_ClassId::peek(in).isClass());
    EXPECT_EQ(in.tellg(), 0);
    EXPECT_THROW(in.value<ebs_ClassId>(), ert_Error);
  }
}

TEST(ClassHeaderTest, AnObjectTakesTheHeaderOfAnyObjectClass) {
  EXPECT_EQ(Parse<ebs_FloatObj>("ebs_IntObj 3").value(), 3);
  EXPECT_TOOLKIT_ERROR(Parse<ebs_FloatObj>("ebs_String 3"),
                       "ebs_Object(ebs_FloatObj)::read( esm_InStream& inA ): reading file of class "
                       "'ebs_String' which is not an object");
  // A library's "NoClass" row is a class that is no object, in every form of header; only the
  // current binary form's id 0 names no row at all.
  const struct {
    std::string header;
    esm_IOType type;
    const char* error;
  } kNoObjects[] = {
      {"vfr_NoClass 3", esm_IO_ASCII, "reading file of class 'vfr_NoClass' which is not an object"},
      {Header(1u << 22 | 1u << 12), esm_IO_BINARY,
       "reading file of class 'vfr_NoClass' which is not an object"},
      {OldHeader(0, 0, 0), esm_IO_BINARY,
       "reading file of class 'ebs_NoClass' which is not an object"},
      {Header(0), esm_IO_BINARY, "binary detection failed (invalid id value)"},
  };
  for (const auto& row : kNoObjects) {
    EXPECT_TOOLKIT_ERROR(Parse<ebs_FloatObj>(row.header, row.type), row.error) << row.header;
  }
  EXPECT_TOOLKIT_ERROR(
      Parse<ebs_FloatObj>("\4", esm_IO_BINARY),
      "Original error message:\nert_Error esm_InStream parse error:\nesm_InStream& "
      "ebs_ClassId::read( esm_InStream& inA ): binary detection failed\n");
  // A header cut short names the value that is missing.
  EXPECT_TOOLKIT_ERROR(Parse<ebs_FloatObj>(Header(25).substr(0, 5), esm_IO_BINARY),
                       "void esm_InStream::read( uint32& uint32A ): could not read binary value");
  EXPECT_TOOLKIT_ERROR(Parse<ebs_FloatObj>(OldHeader(0, 0, 25).substr(0, 6), esm_IO_BINARY),
                       "void esm_InStream::read( int16& int16A ): could not read binary value");
}

}  // namespace
}  // namespace pictor
