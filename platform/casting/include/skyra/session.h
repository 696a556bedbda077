// The two ends of a mirroring session: a source sends this screen, a sink shows a remote one.
//
// Each is a handler, and reports through copies of its notification message, whose field "what"
// says what happened. It reports that it has stopped exactly once. The stand-ins follow a script;
// see platform/casting/README.md.
#pragma once

#include <skyra/event_logger.h>
#include <skyra/java_wrappers.h>
#include <skyra/json.h>
#include <skyra/looper.h>
#include <skyra/network_session.h>

namespace skyra {

constexpr int32_t fourCharacterCode(const char (&text)[5]) {
  return text[0] << 24 | text[1] << 16 | text[2] << 8 | text[3];
}

class SkyraEndpoint : public AHandler {
 public:
  // With the error code in "err".
  static constexpr int32_t kWhatError = fourCharacterCode("err ");

  int start(const AString& localInterface, const AString& remoteHost, const sp<JSONObject>& config);
  int setParameters(const sp<JSONObject>& params);
  int stop();

 protected:
  SkyraEndpoint(const char* name, const sp<ANetworkSession>& netSession,
                const sp<SkyraEventLogger>& logger, const sp<AMessage>& notify);
  ~SkyraEndpoint() override;

  virtual void describeConnected(const nlohmann::json& config, AMessage* report) const = 0;
  virtual void describeStopped(AMessage* report) const = 0;

 private:
  void onMessageReceived(const sp<AMessage>& message) override {}
  void play(const nlohmann::json& reports);

  const std::string mName;
  const sp<ANetworkSession> mNetSession;
  const sp<SkyraEventLogger> mLogger;
  const sp<AMessage> mNotify;
  sp<JSONObject> mConfig;
  bool mStopped = false;
};

class SkyraSource : public SkyraEndpoint {
 public:
  // With "displayId", or else "width", "height" and "surface".
  static constexpr int32_t kWhatConnected = 0;
  static constexpr int32_t kWhatStopped = 1;

  // The logger may be null.
  SkyraSource(const sp<MyContext>& context, const sp<ANetworkSession>& netSession,
              const sp<SkyraEventLogger>& logger, const sp<AMessage>& notify, uint32_t flags);

 private:
  void describeConnected(const nlohmann::json& config, AMessage* report) const override;
  void describeStopped(AMessage* report) const override;
};

class SkyraSink : public SkyraEndpoint {
 public:
  static constexpr int32_t kWhatStarted = fourCharacterCode("star");
  static constexpr int32_t kWhatStopped = fourCharacterCode("stop");

  SkyraSink(const sp<ANetworkSession>& netSession, const sp<MySurface>& surface,
            const sp<AMessage>& notify);

 private:
  void describeConnected(const nlohmann::json& config, AMessage* report) const override;
  void describeStopped(AMessage* report) const override;
};

}  // namespace skyra
