#include <skyra/network_session.h>

#include "platform/casting/base/call_record.h"

namespace skyra {

int ANetworkSession::start() {
  recordCall("ANetworkSession::start");
  return 0;
}

int ANetworkSession::stop() {
  recordCall("ANetworkSession::stop");
  return 0;
}

ANetworkSession::~ANetworkSession() { recordCall("~ANetworkSession"); }

}  // namespace skyra
