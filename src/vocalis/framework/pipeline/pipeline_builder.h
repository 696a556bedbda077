// From a PipelineDef to live objects: a voice's resources once, and a pipeline for each session.
// Everything is built in the definition's order, on the caller's thread, up to the first failure.
#pragma once

#include <memory>
#include <string>

#include "vocalis/framework/logger.h"
#include "vocalis/framework/pipeline/pipeline.h"
#include "vocalis/framework/resources/resource_builder.h"
#include "vocalis/schemas/pipeline/pipeline.pb.h"

namespace sarno {

// The type of the resource that a definition's `tracer_ref` names.
class TracerStreamBuilder {
 public:
  virtual ~TracerStreamBuilder() = default;

  // Makes the stream that is spliced into the connection between two input streams.
  virtual Res Build(const std::string& from, const std::string& to,
                    std::shared_ptr<InputStream>* out) const = 0;
};

// Builds the definition's `resource` list into a new manager. On failure `out` is null.
Res LoadResources(const PipelineDef& def, const DataPaths& data_paths,
                  std::unique_ptr<ResourceManager>* out);

// Fills an empty pipeline with its session resources, streams, connections and threads. `resources`
// must outlive the pipeline, and `logger` must not be null. After a failure the pipeline is only
// fit to be destroyed.
Res BuildPipeline(Pipeline* pipeline, const PipelineDef& def, const Params& session_params,
                  const ResourceManager* resources, const std::shared_ptr<Logger>& logger);

// Creates and initialises one stream; kStatusTypeMismatch says that its class is of the other kind.
// Its own `params`, each `params_ref` in order and the session's parameters are merged, and of a
// single value the last holds.
Res CreateStream(const StreamDef& def, const Params& session_params, ResourceManager* manager,
                 std::shared_ptr<InputStream>* out);
Res CreateStream(const StreamDef& def, const Params& session_params, ResourceManager* manager,
                 std::shared_ptr<OutputStream>* out);

}  // namespace sarno
