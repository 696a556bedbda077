// The network input and output of one session. The stand-in opens no socket.
#pragma once

#include <skyra/ref_base.h>

namespace skyra {

class ANetworkSession : public RefBase {
 public:
  int start();
  int stop();

 protected:
  ~ANetworkSession() override;
};

}  // namespace skyra
