// The three shapes of the engine's resource builders.
//
//   ResourceBuilderBase    makes a value from its parameters and files alone.
//   ProtoResourceBuilder   does so for a value that is one message file, or is derived from one.
//   CompoundResource       also borrows resources that were defined before it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "vocalis/framework/resources/data_source.h"
#include "vocalis/framework/resources/resource_builder.h"
#include "vocalis/schemas/params/data_source_params.pb.h"

namespace sarno {

template <typename T>
class ResourceBuilderBase : public ResourceBuilder {
 public:
  using CreateFunction = std::function<Res(const Params&, const DataPaths&, std::unique_ptr<T>*)>;

  // `type_name` is the class name in a definition, and names the optional prefetcher.
  ResourceBuilderBase(std::string type_name, CreateFunction create)
      : type_name_(std::move(type_name)), create_(std::move(create)) {}

  Res Build(const std::string& name, const Params& params, const DataPaths& data_paths,
            ResourceManager* manager) override {
    std::unique_ptr<T> value;
    RETURN_IF_FAILED(Create(params, data_paths, &value));
    return AddToManager(name, params, std::move(value), manager);
  }

  // Its one create function takes no manager.
  bool IsSelfContained() const override { return true; }

 protected:
  virtual Res Create(const Params& params, const DataPaths& data_paths, std::unique_ptr<T>* out) {
    return create_(params, data_paths, out);
  }

  virtual Res AddToManager(const std::string& name, const Params& params, std::unique_ptr<T> value,
                           ResourceManager* manager) {
    const T* stored = value.get();
    RETURN_IF_FAILED(manager->AddResource(name, std::move(value)));
    return RegisterPrefetcherIfRequested(type_name_, params, stored, manager);
  }

 private:
  const std::string type_name_;
  const CreateFunction create_;
};

}  // namespace sarno

namespace speech::tts {

// Reads one message file. A subclass may check or amend the message in AfterLoad(); to store
// something that it derives there, it declares its own `Value` and Release().
template <typename P>
class ProtoResource {
 public:
  using Value = P;

  virtual ~ProtoResource() = default;

  virtual sarno::Res Load(const std::string& base_directory, const DataSourceParams& source) {
    proto_ = std::make_unique<P>();
    RETURN_IF_FAILED(ReadProtoFromDataSource(base_directory, source, proto_.get()));
    return AfterLoad();
  }

  std::unique_ptr<P> Release() { return std::move(proto_); }

 protected:
  virtual sarno::Res AfterLoad() { return sarno::Res(); }

  std::unique_ptr<P> proto_;
};

// Stores what `Loader`, a ProtoResource, makes of the file that the DataSourceParams name.
//
//   struct EngineConfigResourceBuilder : ProtoResourceBuilder<ProtoResource<EngineConfig>> {
//     EngineConfigResourceBuilder() : ProtoResourceBuilder("EngineConfig") {}
//   };
//   REGISTER_CLASS(EngineConfigResourceBuilder);
template <typename Loader>
class ProtoResourceBuilder : public sarno::ResourceBuilderBase<typename Loader::Value> {
 public:
  using Value = typename Loader::Value;

  explicit ProtoResourceBuilder(std::string type_name)
      : sarno::ResourceBuilderBase<Value>(std::move(type_name), LoadValue) {}

 private:
  static sarno::Res LoadValue(const sarno::Params& params, const sarno::DataPaths& data_paths,
                              std::unique_ptr<Value>* out) {
    if (!params.HasExtension(DataSourceParams::id)) {
      return sarno::Res(sarno::kStatusInvalidParams, "Invalid params: expected DataSourceParams");
    }
    Loader loader;
    RETURN_IF_FAILED(
        loader.Load(sarno::BaseDirectory(data_paths), params.GetExtension(DataSourceParams::id)));
    *out = loader.Release();
    return sarno::Res();
  }
};

// Stores the `Result` that Create() makes from the extension `ParamsMessage`, which must be
// present. A class may be its own `Result`; it is then registered through an alias:
//
//   using LexiconResourceResourceBuilder = LexiconResource;
//   REGISTER_CLASS(LexiconResourceResourceBuilder);
template <typename ParamsMessage, typename Result>
class CompoundResource : public sarno::ResourceBuilder {
 public:
  sarno::Res Build(const std::string& name, const sarno::Params& params,
                   const sarno::DataPaths& data_paths, sarno::ResourceManager* manager) override {
    if (!params.HasExtension(ParamsMessage::id)) {
      return sarno::Res(sarno::kStatusInvalidParams, "Invalid resource params!");
    }
    std::unique_ptr<Result> value;
    RETURN_IF_FAILED(Create(params, params.GetExtension(ParamsMessage::id), manager,
                            sarno::BaseDirectory(data_paths), &value));
    return manager->AddResource(name, std::move(value));
  }

  // Create() may borrow resources from the manager.
  bool IsSelfContained() const override { return false; }

 protected:
  virtual sarno::Res Create(const sarno::Params& params, const ParamsMessage& own_params,
                            sarno::ResourceManager* manager, const std::string& base_directory,
                            std::unique_ptr<Result>* out) = 0;
};

}  // namespace speech::tts
