#include "pictor/face_toolkit/epi/module_list.h"

#include <gtest/gtest.h>

#include <sstream>

#include "pictor/face_toolkit/ebs/collections/object_list.h"
#include "pictor/face_toolkit/epi/data_channel.h"
#include "tests/pictor/face_toolkit/epi/stand_ins.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

epi_CommonDCR Approved() {
  epi_CommonDCR carrier;
  carrier.approved(true);
  return carrier;
}

// The members, as stand-ins that tell who ran by their module ids.
epi_ModuleList ListOf(std::initializer_list<TestModule> members,
                      epi_ModuleListMode mode = epi_SEQUENTIAL_PROCESSING) {
  epi_ModuleList list;
  list.modeE = mode;
  int id = 0;
  for (TestModule member : members) {
    member.moduleIdE = id++;
    list.append(member);
  }
  return list;
}

const TestModule& Member(const epi_ModuleList& list, int index) {
  return static_cast<const TestModule&>(list.module(index));
}

// The id of the member whose result the carrier holds.
int Winner(const epi_CommonDCR& carrier) {
  return carrier.items().object<ebs_IntObj>(epi_USER1).value();
}

TEST(ModuleListTest, EmptyListPassesTheCarrierOn) {
  epi_ModuleList list;
  EXPECT_EQ(list.dataFlowType(), epi_DATA_PROCESS);
  EXPECT_FALSE(list.canExecute("set range"));
  EXPECT_TOOLKIT_ERROR(list.execute("set range", nullptr), "no function matches command");
  const epi_CommonDCR input = Approved();
  list.in(input);
  EXPECT_TRUE(list.approved());
  EXPECT_TRUE(list.out().sharesItemsWith(input));
  EXPECT_TOOLKIT_ERROR(list.module(0), "indexA = 0 is out of range [ 0, -1 ] ");
}

TEST(ModuleListTest, SequentialMembersWorkOnTheResultBefore) {
  epi_ModuleList list = ListOf({{0.1f, true}, {0.2f, false}, {0.3f, true}});
  list.in(Approved());
  // The second member refuses, so the third, which takes approved carriers only, does not run.
  EXPECT_EQ(Member(list, 2).runsE, 0);
  const epi_CommonDCR result = list.out();
  EXPECT_FALSE(result.approved());
  EXPECT_EQ(Winner(result), 1);
  EXPECT_FALSE(list.out().approved());
}

TEST(ModuleListTest, SelectingModesBreakTiesAsTheyShould) {
  struct Case {
    epi_ModuleListMode mode;
    int winner;
  };
  for (const Case& c : {Case{epi_SELECT_HIGHEST_CONFIDENCE, 1},
                        Case{epi_SELECT_HIGHEST_CONFIDENCE_MEMORY_EFFICIENT, 0}}) {
    epi_ModuleList list = ListOf({{0.5f, false}, {0.5f, false}, {0.25f, false}}, c.mode);
    const epi_CommonDCR input = Approved();
    list.in(input);
    EXPECT_EQ(Winner(list.out()), c.winner) << c.mode;
    EXPECT_EQ(Member(list, 2).runsE, c.mode == epi_SELECT_HIGHEST_CONFIDENCE);
  }
}

TEST(ModuleListTest, FirstApprovalStopsTheSearch) {
  epi_ModuleList list =
      ListOf({{0.9f, false}, {0.1f, true}, {0.95f, true}}, epi_SELECT_FIRST_APPROVAL);
  list.in(Approved());
  EXPECT_EQ(Member(list, 2).runsE, 0);
  const epi_CommonDCR result = list.out();
  EXPECT_TRUE(result.approved());
  EXPECT_EQ(Winner(result), 1);

  epi_ModuleList refusing = ListOf({{0.9f, false}, {0.1f, false}}, epi_SELECT_FIRST_APPROVAL);
  refusing.in(Approved());
  EXPECT_EQ(Winner(refusing.out()), 0);
}

TEST(ModuleListTest, SourcesAndSinksRefuseTheirDirection) {
  epi_ModuleList sourced;
  sourced.append(TestSource());
  sourced.append(TestModule(0.5f, true));
  EXPECT_EQ(sourced.dataFlowType(), epi_DATA_SOURCE);
  EXPECT_TOOLKIT_ERROR(
      sourced.in(Approved()),
      "In module 'epi_ModuleList':\n-> ert_Error void epi_ModuleList::inProcess() const: Data "
      "flow type is epi_DATA_SOURCE. Module cannot receive data.");
  EXPECT_EQ(sourced.out().confidence(), 0.5f);

  epi_ModuleList sunk;
  sunk.append(TestModule(0.5f, true));
  sunk.append(TestSink());
  EXPECT_EQ(sunk.dataFlowType(), epi_DATA_SINK);
  sunk.in(Approved());
  EXPECT_EQ(Member(sunk, 1).runsE, 1);
  EXPECT_TOOLKIT_ERROR(sunk.out(), "Data flow type is epi_DATA_SINK. Module cannot submit data.");
}

TEST(ModuleListTest, CommandsReachTheOneMemberThatHandlesThem) {
  epi_ModuleList inner = ListOf({{0, true, "set roll"}, {0, true, "set range"}});
  epi_ModuleList outer;
  outer.append(TestModule(0, true, "set scale"));
  outer.append(inner);
  const float roll = 30;
  EXPECT_TRUE(outer.canExecute("set roll"));
  EXPECT_EQ(outer.execute("set roll", &roll), nullptr);
  const auto& copied = static_cast<const epi_ModuleList&>(outer.module(1));
  EXPECT_EQ(Member(copied, 0).lastArgumentE, 30);
  EXPECT_EQ(Member(copied, 1).lastArgumentE, 0);
  EXPECT_TOOLKIT_ERROR(outer.execute("set pan", &roll), "no function matches command 'set pan'");

  outer.append(TestModule(0, true, "set range"));
  EXPECT_TOOLKIT_ERROR(outer.execute("set range", &roll),
                       "const void* epi_ModuleList::execute( const ebs_String& commandA, const "
                       "void* argPtrA ):\nAmbiguous command 'set range' in ModuleList\nMore than "
                       "one submodule executes command");
}

TEST(ModuleListTest, SharedObjectsComeFromTheInnermostList) {
  const auto shared = [](const char* name, int value) {
    epi_SharedItem item;
    item.nameE = name;
    item.sharedRefE = ebs_IntObj(value);
    return item;
  };
  epi_ModuleList inner = ListOf({{}});
  inner.sharedItemsE.add(shared("model", 1));
  epi_ModuleList outer;
  outer.sharedItemsE.add(shared("model", 2));
  outer.sharedItemsE.add(shared("table", 3));
  outer.append(inner);

  const epi_Module& member = static_cast<const epi_ModuleList&>(outer.module(0)).module(0);
  EXPECT_EQ(member.sharedPtr("model").as<ebs_IntObj>()->value(), 1);
  EXPECT_EQ(member.sharedPtr("table").as<ebs_IntObj>()->value(), 3);
  EXPECT_FALSE(member.sharedPtr("Model"));
}

TEST(ModuleListTest, GeneralModuleWrapsACopy) {
  epi_GeneralModule empty;
  const epi_CommonDCR input = Approved();
  empty.in(input);
  EXPECT_TRUE(empty.out().sharesItemsWith(input));
  EXPECT_FALSE(empty.canExecute("set range"));
  EXPECT_EQ(TextOf(empty), "");

  TestModule module(0.5f, true, "set range");
  epi_GeneralModule wrapper;
  wrapper.assignFrom(module);
  module.confidenceE = 0.75f;
  EXPECT_TRUE(wrapper.canExecute("set range"));
  wrapper.in(Approved());
  EXPECT_EQ(wrapper.out().confidence(), 0.5f);
  EXPECT_TOOLKIT_ERROR(wrapper.assignFrom(ebs_IntObj()),
                       "epi_GeneralModule::operator=( const ebs_Object& objectA ) : cannot convert "
                       "class 'ebs_IntObj&'");
}

// However a wrapper is copied, it wraps a copy of the other's module and keeps its own fields.
TEST(ModuleListTest, GeneralModuleCopiesKeepTheirOwnFields) {
  TestModule module(0.5f, true, "set range");
  epi_GeneralModule source;
  source.assignFrom(module);
  source.moduleIdE = 7;
  source.processApprovedOnlyE = false;
  epi_GeneralModule assigned;
  assigned = source;
  epi_GeneralModule checked;
  checked.assignFrom(source);
  const epi_GeneralModule constructed(source);
  const epi_GeneralModule* const copies[] = {&assigned, &checked, &constructed};
  for (const epi_GeneralModule* copy : copies) {
    EXPECT_EQ(copy->moduleIdE, 0);
    EXPECT_TRUE(copy->processApprovedOnlyE);
    ASSERT_TRUE(copy->wrapped());
    EXPECT_NE(copy->wrapped().get(), source.wrapped().get());
    EXPECT_TRUE(copy->canExecute("set range"));
  }
  assigned = epi_GeneralModule();
  EXPECT_FALSE(assigned.wrapped());
}

TEST(ModuleListTest, BannersAreEightyColumnsWide) {
  epi_ModuleList list;
  list.append(epi_DataChannel());
  list.append(epi_GeneralModule());
  std::istringstream lines(TextOf(list));
  std::vector<std::string> banner;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("#", 0) == 0 && line.find("END OF") == std::string::npos) {
      banner.push_back(line);
    }
  }
  ASSERT_EQ(banner.size(), 10u);
  for (const std::string& line : banner) EXPECT_EQ(line.size(), 80u) << line;
  EXPECT_EQ(banner[2], "#         ( 0 )   Module epi_DataChannel" + std::string(39, ' ') + "#");
  EXPECT_EQ(banner[7], "#         ( 1 )   Module epi_GeneralModule" + std::string(37, ' ') + "#");
}

// A module file as a person would write it: nested lists, a wrapper, a channel and shared items.
constexpr const char* kHandTyped = R"(epi_ModuleList
  epi_Module version = 2.01 module id = 4 process approved only = true
  epi_ModuleList version = 2.01
  module list mode = SelectHighestConfidence
  # a buffer first
  epi_DataChannel epi_Module version = 2.01 module id = 1 process approved only = false
    max buffer size = 2 buffer size = 0 suppress copy = true
  epi_GeneralModule epi_ModuleList
      epi_ModuleList version = 2.00 module list mode = epi_SEQUENTIAL_PROCESSING
    end_of_list
  end_of_list
  shared item manager = epi_SharedItemManager epi_SharedItemManager version = 1.00
    shared item list = ebs_ObjectList {
      epi_SharedItem epi_SharedItem version = 1.00 name = "model" maintenance name = "" shared ref = ebs_IntObj 5
    }
)";

TEST(ModuleListTest, HandTypedTextReadsAndRewrites) {
  const auto list = Parse<epi_ModuleList>(kHandTyped);
  EXPECT_EQ(list.moduleIdE, 4);
  EXPECT_EQ(list.modeE, epi_SELECT_HIGHEST_CONFIDENCE);
  ASSERT_EQ(list.moduleCount(), 2);
  const auto& channel = static_cast<const epi_DataChannel&>(list.module(0));
  EXPECT_EQ(channel.maxBufferSize(), 2);
  EXPECT_TRUE(channel.suppressCopyE);
  EXPECT_FALSE(channel.processApprovedOnlyE);
  EXPECT_EQ(channel.parent(), &list);
  const auto& wrapper = static_cast<const epi_GeneralModule&>(list.module(1));
  ASSERT_TRUE(wrapper.wrapped());
  EXPECT_EQ(wrapper.wrapped()->classId(), epi_ModuleList::staticClassId());
  EXPECT_EQ(channel.sharedPtr("model").as<ebs_IntObj>()->value(), 5);

  // A wrapper writes only what it wraps, which then reads back in its place.
  const auto reread = Parse<epi_ModuleList>(TextOf(list));
  EXPECT_EQ(reread.module(1).classId(), epi_ModuleList::staticClassId());
  const std::string written = TextOf(reread);
  EXPECT_EQ(TextOf(Parse<epi_ModuleList>(written)), written);
  EXPECT_EQ(BinaryOf(Parse<epi_ModuleList>(BinaryOf(list))), BinaryOf(list));
  EXPECT_NE(written.find("module list mode = epi_SELECT_HIGHEST_CONFIDENCE\n"), std::string::npos);
  EXPECT_NE(written.find("\nend_of_list\nshared item manager = epi_SharedItemManager"),
            std::string::npos);
  EXPECT_EQ(written.substr(written.size() - 33), "\n#### END OF epi_ModuleList ####\n");
}

TEST(ModuleListTest, ReadsObjectListsAndRefusesCutTexts) {
  const auto list = Parse<epi_ModuleList>(
      "ebs_ObjectList { epi_DataChannel max buffer size = 1 buffer size = 0 suppress copy = false "
      "ebs_IntObj 3 epi_DataChannel max buffer size = 2 buffer size = 0 suppress copy = false "
      "epi_ModuleList epi_ModuleList version = 2.00 module list mode = SequentialProcessing "
      "end_of_list }");
  EXPECT_EQ(list.moduleCount(), 3);
  EXPECT_FALSE(list.processApprovedOnlyE);
  EXPECT_EQ(list.modeE, epi_SEQUENTIAL_PROCESSING);

  EXPECT_TOOLKIT_ERROR(
      Parse<epi_ModuleList>(
          "epi_ModuleList epi_ModuleList version = 2.01 module list mode = "
          "SequentialProcessing epi_DataChannel max buffer size = 1 buffer size = 0 "
          "suppress copy = false"),
      "unexpected end of file; 'end_of_list' expected");
  EXPECT_TOOLKIT_ERROR(Parse<epi_ModuleList>("ebs_IntObj 3"),
                       "cannot convert file of 'ebs_IntObj' to 'epi_ModuleList'");

  // Binary lists refuse a newer version with the same words as text ones. The module part's
  // version comes first, the list's second.
  std::string newer = BinaryOf(ListOf({{0.5f, true}}));
  const std::string version = Bytes(int32_t{201});
  const size_t listVersion = newer.find(version, newer.find(version) + 1);
  ASSERT_NE(listVersion, std::string::npos);
  newer.replace(listVersion, version.size(), Bytes(int32_t{202}));
  EXPECT_TOOLKIT_ERROR(Parse<epi_ModuleList>(newer),
                       "reading stream data into class 'epi_ModuleList'\nversion number '202' of "
                       "stream data is newer than version number '201' of class");
}

TEST(ModuleListTest, ListsReferringToThemselvesAreRefused) {
  ScratchDirectory directory;
  const std::string file = directory.path() + "/loop.emd";
  directory.Write("loop.emd", "epi_ModuleList via \"" + file + "\"");
  EXPECT_TOOLKIT_ERROR(Parse<epi_ModuleList>("epi_ModuleList via \"" + file + "\""), "nest");
}

TEST(ModuleListTest, CopiesAreDeepAndKnowTheirList) {
  epi_ModuleList list = ListOf({{0.5f, true}});
  list.sharedItemsE.add(epi_SharedItem());
  const epi_ModuleList copy = list;
  EXPECT_EQ(copy.module(0).parent(), &copy);
  EXPECT_NE(&copy.module(0), &list.module(0));
  EXPECT_EQ(copy.sharedItemsE.size(), 1);
  EXPECT_TOOLKIT_ERROR(list.insert(0, ebs_IntObj::staticClassId()),
                       "cannot put class 'ebs_IntObj' in module list since it is not derived from "
                       "epi_Module");
}

}  // namespace
}  // namespace pictor
