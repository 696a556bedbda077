#include <filesystem>
#include <thread>

#include "platform/android/host_assets.h"
#include "tests/support/engine_log/native_log_capture.h"
#include "tests/support/messages/messages.h"
#include "tests/support/temp_folder/temp_folder.h"
#include "vocalis/framework/file/asset_file_resource.h"
#include "vocalis/framework/pipeline/pipeline_builder.h"
#include "vocalis/framework/resources/builder_templates.h"
#include "vocalis/framework/resources/prefetcher.h"
#include "vocalis/framework/resources/proto_files.h"
#include "vocalis/framework/threads/thread_pool.h"
#include "vocalis/schemas/params/resource_reference_params.pb.h"
#include "vocalis/schemas/params/voice_params.pb.h"

namespace sarno {
namespace {

using namespace test_support;

using namespace speech::tts;

struct DescriptionResourceBuilder : ProtoResourceBuilder<ProtoResource<VoiceParams>> {
  DescriptionResourceBuilder() : ProtoResourceBuilder("Description") {}
};
REGISTER_CLASS(DescriptionResourceBuilder);

// Its own builder; borrows the description that `voice_params_ref` names.
struct Speaker : CompoundResource<ResourceReferenceParams, Speaker> {
  Res Create(const Params&, const ResourceReferenceParams& refs, ResourceManager* manager,
             const std::string&, std::unique_ptr<Speaker>* out) override {
    *out = std::make_unique<Speaker>();
    return manager->GetResource(refs.voice_params_ref(), &(*out)->description);
  }
  const VoiceParams* description = nullptr;
};
using SpeakerResourceBuilder = Speaker;
REGISTER_CLASS(SpeakerResourceBuilder);

Future* prefetched_speaker;

struct DescriptionRegisteredResourcePrefetcher : RegisteredResourcePrefetcher {
  void Prefetch(const speech::InterruptedCallback* interrupted) override {
    prefetched_speaker->Set(Res(0, static_cast<const VoiceParams*>(resource())->speaker()));
    while (!interrupted->IsInterrupted()) std::this_thread::yield();
  }
};
REGISTER_CLASS(DescriptionRegisteredResourcePrefetcher);

std::string Description(const std::string& source, const std::string& more_params = "") {
  return "resource { name: 'd' classname: 'Description' params {"
         "[speech.tts.DataSourceParams.id] {" +
         source + "}" + more_params + "} }";
}

constexpr char kSpeaker[] = R"(resource { name: 's' classname: 'Speaker' params {
    [speech.tts.ResourceReferenceParams.id] { voice_params_ref: 'd' } } })";

class LoadResourcesTest : public testing::Test {
 protected:
  LoadResourcesTest() {
    folder_.Write("voice/text", "speaker: 'Ada'");
    folder_.Write("voice/junk", "neither form");
    folder_.Write("common/binary",
                  "\x22\x03"
                  "Ada");
  }
  ~LoadResourcesTest() override { SetAssetManager(nullptr); }

  Res Load(const std::string& def) { return LoadFrom(folder_.path() + "/voice", def); }
  Res LoadFrom(const std::string& base, const std::string& def) {
    return LoadResources(FromText<PipelineDef>(def), {base, "/ignored"}, &manager_);
  }

  test_support::TempFolder folder_;
  std::unique_ptr<ResourceManager> manager_;
};

TEST_F(LoadResourcesTest, ReadsBothEncodingsFromFilesAndAssets) {
  EXPECT_THAT(LoadFrom("voice", Description("path: 'text'")),
              FailsWith(kStatusInvalidParams, "Failed to open proto data source"));
  SetAssetManager(host::AssetManagerForFolder(folder_.path()));
  const std::string files = folder_.path() + "/voice";
  const std::pair<std::string, const char*> loads[] = {
      {files, "path: 'text'"},
      {files, "path: '/text' type: MEMORY"},
      {files, "path: './sub/../text'"},
      {"voice/", "path: 'text'"},
      {"voice/", "path: '/text' type: MEMORY"},
      // The package is one folder: any asset of it may be shared.
      {"voice/", "path: '../common/binary'"},
      {"voice/", "path: '../common/binary' type: MEMORY"},
  };
  for (const auto& [base, source] : loads) {
    ASSERT_THAT(LoadFrom(base, Description(source) + kSpeaker), IsOk()) << base << source;
    const Speaker* speaker = nullptr;
    ASSERT_THAT(manager_->GetResource("s", &speaker), IsOk());
    EXPECT_EQ(speaker->description->speaker(), "Ada");
  }
}

// A definition comes with downloaded data, so the paths it names stay below the data directory on
// the file system, and inside the package for assets.
TEST_F(LoadResourcesTest, PathsThatLeaveTheDataDirectoryAreRefused) {
  folder_.Write("secret", "speaker: 'Eve'");
  const std::string files = folder_.path() + "/voice";
  std::filesystem::create_symlink(folder_.path() + "/secret", files + "/to_secret");
  std::filesystem::create_symlink("../common", files + "/to_common");
  // A link that stays inside is followed.
  std::filesystem::create_symlink("text", files + "/to_text");
  ASSERT_THAT(LoadFrom(files, Description("path: 'to_text'") + kSpeaker), IsOk());
  SetAssetManager(host::AssetManagerForFolder(folder_.path()));
  const std::pair<std::string, const char*> refused[] = {
      {files, "path: '../secret'"},
      {files, "path: '../common/binary' type: MEMORY"},
      {files, "path: 'text/../../secret'"},
      {files, "path: '../../../../../etc/passwd'"},
      {files, "path: 'to_secret'"},
      {files, "path: 'to_common/binary' type: MEMORY"},
      {"voice/", "path: '../../secret'"},
      // The file named by the text before the NUL would open.
      {files, "path: 'text\\000/x'"},
      {files + std::string("/text\0", 6), "path: 'x'"},
      {"voice/", "path: 'text\\000/x'"},
  };
  for (const auto& [base, source] : refused) {
    speech::fenra::NativeLogCapture log;
    EXPECT_THAT(LoadFrom(base, Description(source)),
                FailsWith(kStatusInvalidParams, "Failed to open proto data source"))
        << base << source;
    EXPECT_THAT(log.Take(), testing::HasSubstr("Refusing data path")) << source;
  }
}

TEST_F(LoadResourcesTest, SaysWhyADefinitionDoesNotBuild) {
  const std::string good = Description("path: 'text'");
  const std::tuple<std::string, int, std::string> cases[] = {
      {"resource { classname: 'X' }", -73501,
       "Missing name attribute in resource definition:classname: \"X\"\n"},
      {"resource { name: 'x' }", -73501, "Missing classname attribute"},
      {"resource { name: 'x' classname: 'X' }", -73550, "'XResourceBuilder'"},
      {"resource { name: 'x' classname: 'Description' }", -79202, "expected DataSourceParams"},
      {"resource { name: 'x' classname: 'Speaker' }", -79202, "Invalid resource params!"},
      {Description(""), -79202, "Failed to open proto data source"},
      {Description("path: '.'"), -79202, "Failed to open proto data source"},
      {Description("path: 'junk'"), -79202, "Failed to process \"junk\""},
      {kSpeaker + good, -73553, "Resource 'd' not defined"},
      {good + good, -73552, "Duplicate definition for resource 'd'"}};
  for (const auto& [def, code, message] : cases) {
    const Res status = Load(def);
    EXPECT_EQ(status.code(), code) << def;
    EXPECT_THAT(status.message(), testing::HasSubstr(message));
    EXPECT_EQ(manager_, nullptr);
  }
}

TEST_F(LoadResourcesTest, ASessionRunsItsParentsPrefetchersUntilItEnds) {
  Future speaker;
  prefetched_speaker = &speaker;
  ASSERT_THAT(Load(Description("path: 'text'", "[sarno.PrefetchParams.id] { prefetch: true }")),
              IsOk());
  ResourceManager session(manager_.get());
  ASSERT_THAT(session.StartPrefetching(), IsOk());
  EXPECT_EQ(speaker.Wait().message(), "Ada");
}

TEST_F(LoadResourcesTest, MessageFilesAreReadInOneEncodingOnly) {
  const std::string text = folder_.path() + "/voice/text";
  const std::string binary = folder_.path() + "/common/binary";
  VoiceParams voice;
  EXPECT_THAT(ReadTextProtoFile(text, &voice), IsOk());
  EXPECT_THAT(ReadBinaryProtoFile(binary, &voice), IsOk());
  EXPECT_THAT(ReadTextProtoFile(binary, &voice),
              FailsWith(-73504, "unable to parse contents of ascii proto file '" + binary + "': "));
  EXPECT_THAT(ReadBinaryProtoFile(text, &voice), HasCode(-73504));
  EXPECT_THAT(ReadBinaryProtoFile("/no", &voice), FailsWith(-73502, "unable to read file '/no'"));
}

TEST(ResourceManagerTest, LooksUpThroughItsParentAndChecksTheType) {
  ResourceManager parent;
  ResourceManager child(&parent);
  parent.AddResource("both", std::make_unique<int>(1));
  parent.AddResource("above", std::make_unique<int>(2));
  ASSERT_THAT(child.AddResource("both", std::make_unique<int>(3)), IsOk());

  const int* value = nullptr;
  ASSERT_THAT(child.GetResource("both", &value), IsOk());
  EXPECT_EQ(*value, 3);
  ASSERT_THAT(child.GetResource("above", &value), IsOk());
  EXPECT_THAT(child.GetResource("none", &value), FailsWith(-73553, "Resource 'none' not defined"));
  EXPECT_EQ(*value, 2);

  const Params* params = nullptr;
  EXPECT_THAT(child.GetResource("above", &params),
              FailsWith(-73554,
                        "Error retrieving resource above: Type sarno::Params const* requested, but "
                        "stored resource is of type int const*."));
  EXPECT_THAT(child.AddResource("", std::unique_ptr<int>()),
              FailsWith(-73501, "resource '' has no value"));
  EXPECT_THAT(child.AddResource("", std::make_unique<int>()),
              FailsWith(-73501, "resource name is empty or missing"));

  // A refused value stays with the caller, who may store it under another name.
  auto refused = std::make_unique<int>(4);
  EXPECT_THAT(child.AddResource("both", std::move(refused)),
              FailsWith(-73552, "Duplicate definition for resource 'both'"));
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(*refused, 4);
  ASSERT_THAT(child.AddResource("other", std::move(refused)), IsOk());
  EXPECT_EQ(refused, nullptr);
  ASSERT_THAT(child.GetResource("other", &value), IsOk());
  EXPECT_EQ(*value, 4);
}

TEST(ResourceManagerTest, DestroysResourcesLastFirst) {
  std::string order;
  {
    ResourceManager manager;
    for (const char name : std::string("qwertyuiopasdfgh")) {
      const auto record = [&order, name](void*) { order += name; };
      manager.AddResource({name}, std::make_unique<std::shared_ptr<void>>(nullptr, record));
    }
  }
  EXPECT_EQ(order, "hgfdsapoiuytrewq");
}

TEST(ResourceManagerTest, AFailedLoadIsNotRetried) {
  int loads = 0;
  ResourceManager manager;
  manager.StoreResource("late", std::make_shared<ResourceManager::Resource<const int*>>(
                                    std::make_unique<int>(), [&loads] { return Res(-++loads); }));
  const int* value = nullptr;
  EXPECT_THAT(manager.GetResource("late", &value), HasCode(-1));
  EXPECT_THAT(manager.GetResource("late", &value), HasCode(-1));
}

}  // namespace
}  // namespace sarno
