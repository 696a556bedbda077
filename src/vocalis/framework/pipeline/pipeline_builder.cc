#include "vocalis/framework/pipeline/pipeline_builder.h"

#include <map>
#include <set>
#include <utility>

#include "base/logging.h"

namespace sarno {
namespace {

using OutputStreams = std::map<std::string, std::shared_ptr<OutputStream>>;

Res MergeStreamParams(const StreamDef& def, const Params& session_params,
                      const ResourceManager& manager, Params* params) {
  *params = def.params();
  for (const std::string& name : def.params_ref()) {
    const Params* referenced = nullptr;
    RETURN_IF_FAILED(manager.GetResource(name, &referenced));
    params->MergeFrom(*referenced);
  }
  params->MergeFrom(session_params);
  return Res();
}

template <typename Stream>
Res CreateStreamOfKind(const StreamDef& def, const Params& session_params, ResourceManager* manager,
                       std::shared_ptr<Stream>* out) {
  if (manager == nullptr || out == nullptr) {
    constexpr char kNullInputs[] = "NULL inputs found";
    LOG(WARNING) << kNullInputs;
    return Res(kStatusNullInput, kNullInputs);
  }
  std::unique_ptr<Stream> stream;
  RETURN_IF_FAILED(InstantiateRegistered(def.classname(), &stream));
  stream->set_resource_manager(manager);
  stream->set_name(def.name());

  Params params;
  RETURN_IF_FAILED(MergeStreamParams(def, session_params, *manager, &params));
  RETURN_IF_FAILED(stream->Init(params));
  *out = std::move(stream);
  return Res();
}

Res LoadSessionResources(const PipelineDef& def, const Params& session_params,
                         const std::shared_ptr<Logger>& logger, ResourceManager* manager) {
  CHECK(logger != NULL);
  RETURN_IF_FAILED(logger->Init(session_params));
  RETURN_IF_FAILED(
      manager->AddResource(kLoggerResourceName, std::make_unique<std::shared_ptr<Logger>>(logger)));
  for (const ResourceDef& resource : def.session_resource()) {
    const Res status = BuildSessionResource(resource, session_params, manager);
    if (status.code() != 0) {
      LOG(ERROR) << "Failed to load session resource: " << resource.ShortDebugString();
      // A code above zero is no failure: the pipeline is built without the later resources.
      if (status.is_error()) return status;
      break;
    }
  }
  return Res();
}

// Input streams join the pipeline at once; output streams wait in `outputs` for their connections.
Res CreateStreams(const PipelineDef& def, const Params& session_params, Pipeline* pipeline,
                  OutputStreams* outputs) {
  ResourceManager* manager = pipeline->resource_manager();
  std::set<std::string> names;
  for (const StreamDef& stream : def.stream()) {
    if (!names.insert(stream.name()).second) {
      return Res(kStatusDuplicateStream, "duplicate definition of stream '" + stream.name() + "'");
    }
    std::shared_ptr<InputStream> input;
    const Res status = CreateStream(stream, session_params, manager, &input);
    if (status.code() == kStatusTypeMismatch) {
      // `names` has refused a second stream of this name, so no output stream is there before it.
      RETURN_IF_FAILED(CreateStream(stream, session_params, manager, &(*outputs)[stream.name()]));
    } else {
      RETURN_IF_FAILED(status);
      RETURN_IF_FAILED(pipeline->AddStream(std::move(input)));
    }
  }
  return Res();
}

Res ConnectThroughTracer(const std::string& from, const std::string& to,
                         const TracerStreamBuilder& tracer, Pipeline* pipeline) {
  std::shared_ptr<InputStream> tracing;
  RETURN_IF_FAILED(tracer.Build(from, to, &tracing));
  const std::string name = "__tracer:from=" + from + ",to=" + to;
  tracing->set_name(name);
  RETURN_IF_FAILED(pipeline->AddStream(std::move(tracing)));
  RETURN_IF_FAILED(pipeline->Connect(from, name));
  return pipeline->Connect(name, to);
}

Res MakeConnection(const ConnectionDef& connection, const OutputStreams& outputs,
                   const TracerStreamBuilder* tracer, Pipeline* pipeline) {
  const std::string& from = connection.from();
  const std::string& to = connection.to();
  if (const auto output = outputs.find(to); output != outputs.end()) {
    return pipeline->AddOutputStream(from, output->second);
  }
  if (tracer != nullptr) return ConnectThroughTracer(from, to, *tracer, pipeline);
  return pipeline->Connect(from, to);
}

}  // namespace

Res LoadResources(const PipelineDef& def, const DataPaths& data_paths,
                  std::unique_ptr<ResourceManager>* out) {
  out->reset();
  auto manager = std::make_unique<ResourceManager>();
  for (const ResourceDef& resource : def.resource()) {
    const Res status = BuildResource(resource, data_paths, manager.get());
    if (status.code() != 0) {
      LOG(ERROR) << "Failed to load resource: " << resource.ShortDebugString()
                 << ", status=" << status;
      return status;
    }
  }
  *out = std::move(manager);
  return Res();
}

Res BuildPipeline(Pipeline* pipeline, const PipelineDef& def, const Params& session_params,
                  const ResourceManager* resources, const std::shared_ptr<Logger>& logger) {
  auto session_resources = std::make_unique<ResourceManager>(resources);
  RETURN_IF_FAILED(LoadSessionResources(def, session_params, logger, session_resources.get()));
  pipeline->SetResourceManager(std::move(session_resources));

  const TracerStreamBuilder* tracer = nullptr;
  if (def.has_tracer_ref()) {
    RETURN_IF_FAILED(pipeline->resource_manager()->GetResource(def.tracer_ref(), &tracer));
  }

  OutputStreams outputs;
  RETURN_IF_FAILED(CreateStreams(def, session_params, pipeline, &outputs));
  for (const ConnectionDef& connection : def.connect()) {
    RETURN_IF_FAILED(MakeConnection(connection, outputs, tracer, pipeline));
  }
  for (const ThreadDef& thread : def.thread()) {
    RETURN_IF_FAILED(pipeline->AddThread(thread.stream()));
  }
  return Res();
}

Res CreateStream(const StreamDef& def, const Params& session_params, ResourceManager* manager,
                 std::shared_ptr<InputStream>* out) {
  return CreateStreamOfKind(def, session_params, manager, out);
}

Res CreateStream(const StreamDef& def, const Params& session_params, ResourceManager* manager,
                 std::shared_ptr<OutputStream>* out) {
  return CreateStreamOfKind(def, session_params, manager, out);
}

}  // namespace sarno
