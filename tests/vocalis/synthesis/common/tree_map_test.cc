#include "vocalis/synthesis/common/tree_map.h"

#include <gmock/gmock.h>

#include <utility>

#include "base/strings.h"
#include "tests/support/damage/damage.h"
#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/files/test_files.h"
#include "vocalis/framework/file/simple_file_resource.h"
#include "vocalis/synthesis/common/project_file.h"
#include "vocalis/synthesis/common/val_text.h"

namespace speech::fenra {
namespace {

using ::testing::HasSubstr;

constexpr char kParams[] = R"(QuinteloVeskFile params
# A comment.
copy $m ; a.b 1 ;   c "x;y" ; # Another one.

skipped "Version 01" ;
also "X_File" ;
m.f 0.5 ; m.deep.on TRUE ; m.none () ;
list { "p \"q\"" 2 } ; second $copy.f ;)";

class TreeMapTest : public testing::Test {
 protected:
  static bool Read(const std::string& text, TreeMap* map) {
    return map->ReadParams(*test_support::OpenBytes(text, test_support::FileKind::kMemory));
  }

  static TreeMap Parsed(const std::string& line) {
    TreeMap map;
    EXPECT_TRUE(TreeMap::ParseDefinitions(line, &map));
    return map;
  }

  EngineLogCapture log_;
};

TEST_F(TreeMapTest, ValuesGetTheirTypeFromTheirText) {
  const struct {
    const char* text;
    Val::Type type;
    const char* written;
  } kCases[] = {
      {"", Val::TYPE_UNSET, "[UNSET] "},
      {"-1", Val::TYPE_INT, "-1"},
      {"2.", Val::TYPE_FLOAT, "2.000000"},
      {"4294967296", Val::TYPE_FLOAT, "4294967296.000000"},
      {R"("a\"b")", Val::TYPE_STRING, R"("a\\\"b")"},
      {"False", Val::TYPE_BOOL, "false"},
      {"()", Val::TYPE_FEATS, "[FEATS] "},
      {"{}", Val::TYPE_STRING_LIST, "{ }"},
      {"{1\t2 }", Val::TYPE_INT_LIST, "{ 1 2 }"},
      {"{ 1e0 2.5 }", Val::TYPE_FLOAT_LIST, "{ 1.000000 2.500000 }"},
      {R"({ "a\"b""} c"})", Val::TYPE_STRING_LIST, R"({ "a\"b" "} c" })"},
      {"{ 1 2.5 }", Val::TYPE_VAL_LIST, "{ 1 2.500000 }"},
      {"word", Val::TYPE_INVALID, ""},
  };
  for (const auto& [text, type, written] : kCases) {
    const Val value = ParseVal(text);
    EXPECT_EQ(value.type(), type) << text;
    EXPECT_EQ(ValToString(value), written);
  }
}

TEST_F(TreeMapTest, AskingForTheWrongTypeIsSafe) {
  EXPECT_EQ(Val(3).AsFloat(), 3);
  EXPECT_TRUE(Val(1).AsBool());
  EXPECT_EQ(Val(3).AsString(), "");
  EXPECT_EQ(Val("3").AsInt(), 0);
  EXPECT_EQ(Val(3).AsPointer(), nullptr);
  int object;
  EXPECT_EQ(Val(Val::Pointer(&object)).AsPointer(), &object);
}

TEST_F(TreeMapTest, AParamsFileWithReferencesRoundTrips) {
  TreeMap map;
  ASSERT_TRUE(Read(kParams, &map));
  const std::string text = map.ToString();
  EXPECT_EQ(text, R"(a.b 1 ; c "x;y" ; copy.deep.on true ; copy.f 0.500000 ; copy.none () ; )"
                  R"(list { "p \"q\"" 2 } ; m.deep.on true ; m.f 0.500000 ; m.none () ; )"
                  R"(second 0.500000 ; )");
  TreeMap again;
  ASSERT_TRUE(Read(text, &again));
  EXPECT_EQ(again.ToString(), text);

  // A reference to a map is a map of its own.
  map.SetAtPath("copy.deep.on", Val(false));
  EXPECT_TRUE(map.GetBoolAtPath("m.deep.on"));
  EXPECT_FALSE(map.GetBoolAtPath("copy.deep.on"));
  EXPECT_FALSE(map.GetBoolAtPath("a.b"));
  EXPECT_EQ(log_.Take(), "");
}

TEST_F(TreeMapTest, AReferenceMayReplaceOrJoinItsOwnTarget) {
  TreeMap map;
  ASSERT_TRUE(Read("a.b.c 1 ; a $a.b ; a.d $a ;", &map));
  EXPECT_EQ(map.ToString(), "a.c 1 ; a.d.c 1 ; ");
}

TEST_F(TreeMapTest, ReferencesThatWouldGrowWithoutBoundAreRefused) {
  // Each line of these doubles what the next copies.
  std::string into_itself = "a.x 1 ;";
  std::string into_others = "l0.x 1 ;";
  std::string by_replacing = "a.x 1 ;";
  for (int i = 0; i < 64; ++i) {
    const std::string key = std::to_string(i), next = std::to_string(i + 1);
    base::StrAppend(&into_itself, "\na.k", key, " $a ;");
    base::StrAppend(&into_others, "\nl", next, ".p $l", key, " ; l", next, ".q $l", key, " ;");
    base::StrAppend(&by_replacing, "\nb.p $a ; b.q $a ; a $b ;");
  }
  // A long list or string counts by its length: fifteen copies of the map holding it, few values,
  // would take gigabytes.
  std::string long_list = "a.x {", long_string = "a.x \"" + std::string(100000, 'x') + "\" ;";
  for (int i = 0; i < 100000; ++i) long_list += " 1";
  long_list += " } ;";
  for (int i = 0; i < 15; ++i) {
    const std::string reference = " a.k" + std::to_string(i) + " $a ;";
    long_list += reference;
    long_string += reference;
  }
  for (const std::string& text : {into_itself, into_others, by_replacing, long_list, long_string}) {
    TreeMap map;
    EXPECT_FALSE(Read(text, &map));
    EXPECT_THAT(log_.Take(),
                HasSubstr("Tried to copy more than 65536 values by references in params file "));
  }

  // Up to the bound, references copy.
  std::string text = "a.x 1 ;";
  for (int i = 0; i < 15; ++i) base::StrAppend(&text, " a.k", std::to_string(i), " $a ;");
  TreeMap map;
  ASSERT_TRUE(Read(text, &map));
  EXPECT_EQ(map.GetAtPath("a.k14.k13.k0.x")->AsInt(), 1);
  EXPECT_EQ(log_.Take(), "");
}

TEST_F(TreeMapTest, BadDefinitionsFailTheReadAndKeepWhatCameBefore) {
  const std::pair<std::string, const char*> kCases[] = {
      {"b 1 # note", "TreeMap definition does not end in ';' : \"a 1 ; b 1 # note\""},
      {"b;", "does not end in ';'"},
      {"b word ;", "Failed to parse val \"word\""},
      {"b { 1 2} ;", "failed to find end of a token"},
      {"b { 1 x } ;", "unknown token type in list"},
      {"a.b 2 ;", "Tried to access atomic value as a feature: \"a\""},
      {"a.b $a ;", "Failed to parse path \"a.b\""},
      {"b $zz ;", "Tried to reference an unset feature in params file zz"},
  };
  for (const auto& [definition, message] : kCases) {
    TreeMap map;
    EXPECT_FALSE(Read("a 1 ; " + definition, &map));
    EXPECT_THAT(log_.Take(), HasSubstr(message));
    EXPECT_EQ(map.ToString(), "a 1 ; ");
  }
  test_support::ForEachDamagedCopy(kParams, [](const std::string& text) {
    TreeMap map;
    Read(text, &map);
  });
}

TEST_F(TreeMapTest, PathsAndPlainKeysAreKeptApart) {
  TreeMap map = Parsed("a.b.c 1 ;");
  EXPECT_TRUE(map.ContainsPath("a.b"));
  EXPECT_FALSE(map.ContainsPath("a.b.c.d"));
  EXPECT_FALSE(map.Contains("a.b"));
  EXPECT_THAT(log_.Take(), HasSubstr("Dots are not supported in contains ('a.b')!"));
  EXPECT_EQ(map.GetAtPath("a.b.c")->AsInt(), 1);
  EXPECT_EQ(map.GetAtPath("a.b.c.d"), nullptr);
  EXPECT_EQ(map.GetAtPath("a.x"), nullptr);
  EXPECT_THAT(log_.Take(), HasSubstr("Feature 'x' not defined\n"));
  EXPECT_DEATH(map.Get("x"), "");

  const std::pair<int, TreeMap> owner = {0, Parsed("held 1 ;")};
  EXPECT_TRUE(ContainsFeature(owner, "held"));
  EXPECT_FALSE(ContainsFeature(owner, "a"));
  GetFeature(&map, "a") = Val(2);
  EXPECT_EQ(map.Get("a").AsInt(), 2);

  ParseKeyValueString("p.q= 1=2;;r", &map);
  EXPECT_EQ(map.Get("p.q").AsString(), " 1=2");
  EXPECT_EQ(map.Get("r").type(), Val::TYPE_STRING);
}

TEST_F(TreeMapTest, MergesAndCopiesDeeply) {
  TreeMap map = Parsed("m.z 3 ; x 0 ; atom 1 ;");
  map.Merge(Parsed("x 1 ; m.y 2 ; atom.now 4 ;"));
  const std::string merged = "atom.now 4 ; m.y 2 ; m.z 3 ; x 1 ; ";
  EXPECT_EQ(map.ToString(), merged);

  TreeMap copy;
  EXPECT_TRUE(copy.DeepCopy(map));
  copy.GetOrCreateSubMap("m")->Erase("y");
  EXPECT_FALSE(copy.DeepCopy(map));

  TreeMap view = TreeMap::ViewOf(map);
  view.Merge(Parsed("x 9 ;"));
  view.Clear();
  EXPECT_THAT(log_.Take(), HasSubstr("Cannot merge into unowned features"));
  EXPECT_EQ(view.ToString(), merged);
}

TEST_F(TreeMapTest, AProjectResolvesItsPaths) {
  const ProjectFile project(Parsed(R"(near "a.dat" ; far "@/dev/null" ;)"), "/v/");
  EXPECT_EQ(project.GetPath("near"), "/v/a.dat");
  EXPECT_EQ(project.GetPath("far"), "/dev/null");
  tts::SimpleFileResource file;
  EXPECT_FALSE(project.Open(file, "other", 0));
  EXPECT_THAT(log_.Take(), HasSubstr("does not contain a definition for \"other\""));
  EXPECT_TRUE(project.Open(file, "far", 0));
}

}  // namespace
}  // namespace speech::fenra
