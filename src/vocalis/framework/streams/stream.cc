#include "vocalis/framework/streams/stream.h"

#include "vocalis/framework/streams/tee.h"

namespace sarno {

InputStream::InputStream() : tee_(std::make_unique<Tee>(this)) {}

InputStream::~InputStream() = default;

Res InputStream::Interrupt() {
  tee_->Interrupt();
  return Res();
}

Res ConnectStreams(const std::shared_ptr<InputStream>& source,
                   const std::shared_ptr<InputStream>& consumer) {
  return consumer->Connect(std::make_shared<TeeInputStream>(source));
}

}  // namespace sarno
