// The two kinds of stream. An InputStream is pulled from, and pulls in turn from the streams
// connected to it; an OutputStream is given every message that a pipeline thread reads.
//
// A stream is named, given its resource manager and initialised, then connected, and then read by
// one thread at a time until it returns a code other than 0.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "vocalis/framework/object.h"
#include "vocalis/framework/status.h"

namespace sarno {

class Params;
class ResourceManager;
class Tee;

// Never changed once it is handed on, so any number of readers may share it. See message.h.
using MessagePtr = std::shared_ptr<const Object>;

// What both kinds have in common.
class StreamBase : public Object {
 public:
  // Called once, after the name and the resource manager are set.
  virtual Res Init(const Params& params) { return Res(); }

  // Called when the stream's user is done with it. It does not reach a stream's sources.
  virtual Res Close() { return Res(); }

  virtual std::string name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }

  // The session's; null for a stream made outside the pipeline builder.
  ResourceManager* resource_manager() const { return resource_manager_; }
  void set_resource_manager(ResourceManager* manager) { resource_manager_ = manager; }

 private:
  ResourceManager* resource_manager_ = nullptr;
  std::string name_;
};

class InputStream : public StreamBase {
 public:
  InputStream();
  ~InputStream() override;

  // Gives the next message, or kStatusEndOfStream, or an error. A stream passes the errors of its
  // sources on unchanged.
  virtual Res Read(MessagePtr* message) { return Res::EndOfStream(); }

  // Takes a source; a stream that has no use for one refuses with kStatusConnectFailed. Callers use
  // ConnectStreams().
  virtual Res Connect(std::shared_ptr<InputStream> source) { return Res(kStatusConnectFailed); }

  // Called once the pipeline's threads have ended.
  virtual Res Wait() { return Res(); }

  // From any thread: every later read by the stream's consumers fails with kStatusInterrupted. A
  // read that is blocked is not woken.
  virtual Res Interrupt();

 private:
  friend class TeeInputStream;

  // Made with the stream rather than at its first connection: until it has splits, and again once
  // the last has gone, it acts as if there were none (Tee::Interrupt, Tee::RemoveSplit). Since each
  // split holds its base, the base cannot be destroyed while splits live, so it has no tee to
  // release or to check on the way.
  const std::unique_ptr<Tee> tee_;
};

class OutputStream : public StreamBase {
 public:
  virtual Res Write(const MessagePtr& message) { return Res(); }
};

// Connects `consumer` to a new split of `source`, so that a source can have any number of
// consumers, on any threads, which each get every message. Connecting one after another has read is
// fatal.
Res ConnectStreams(const std::shared_ptr<InputStream>& source,
                   const std::shared_ptr<InputStream>& consumer);

}  // namespace sarno
