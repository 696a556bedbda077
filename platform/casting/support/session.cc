#include <skyra/runtime.h>
#include <skyra/session.h>

#include <nlohmann/json.hpp>

#include "jni/references.h"
#include "platform/casting/base/call_record.h"

namespace skyra {
namespace {

using nlohmann::json;

constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 720;

int32_t intMember(const json& object, const char* name, int32_t fallback) {
  const json member = object.value(name, json());
  return member.is_number_integer() ? member.get<int32_t>() : fallback;
}

sp<MySurface> newSurface() {
  JNIEnv* env = AndroidRuntime::getJNIEnv();
  const jni::LocalRef type(env, env->FindClass("android/view/Surface"));
  const jmethodID constructor = env->GetMethodID(type.get(), "<init>", "()V");
  const jni::LocalRef surface(env, env->NewObject(type.get(), constructor));
  return new MySurface(surface.get());
}

}  // namespace

SkyraEndpoint::SkyraEndpoint(const char* name, const sp<ANetworkSession>& netSession,
                             const sp<SkyraEventLogger>& logger, const sp<AMessage>& notify)
    : mName(name), mNetSession(netSession), mLogger(logger), mNotify(notify) {}

SkyraEndpoint::~SkyraEndpoint() { recordCall("~" + mName); }

int SkyraEndpoint::start(const AString& localInterface, const AString& remoteHost,
                         const sp<JSONObject>& config) {
  recordCall(mName + "::start", localInterface.c_str(), remoteHost.c_str());
  mConfig = config;
  play(mConfig->members().value("onStart", json::array({"connected"})));
  return 0;
}

int SkyraEndpoint::setParameters(const sp<JSONObject>& params) {
  recordCall(mName + "::setParameters",
             params->members().dump(-1, ' ', false, json::error_handler_t::replace));
  play(params->members().value("reports", json::array()));
  return 0;
}

int SkyraEndpoint::stop() {
  recordCall(mName + "::stop");
  play(mConfig->members().value("onStop", json::array({"stopped"})));
  return 0;
}

void SkyraEndpoint::play(const json& reports) {
  for (const json& step : reports) {
    if (mStopped) return;
    const sp<AMessage> report = mNotify->dup();
    if (step == "connected") {
      describeConnected(mConfig->members(), report.get());
    } else if (step == "stopped") {
      describeStopped(report.get());
      mStopped = true;
    } else if (step.is_number_integer()) {
      report->setInt32("what", kWhatError);
      report->setInt32("err", step.get<int32_t>());
    } else {
      continue;
    }
    if (mLogger != nullptr) mLogger->log(step.dump());
    report->post();
  }
}

SkyraSource::SkyraSource(const sp<MyContext>& /*context*/, const sp<ANetworkSession>& netSession,
                         const sp<SkyraEventLogger>& logger, const sp<AMessage>& notify,
                         uint32_t flags)
    : SkyraEndpoint("SkyraSource", netSession, logger, notify) {
  recordCall("SkyraSource", flags);
}

void SkyraSource::describeConnected(const json& config, AMessage* report) const {
  report->setInt32("what", kWhatConnected);
  if (config.contains("displayId")) {
    report->setInt32("displayId", intMember(config, "displayId", 0));
    return;
  }
  report->setInt32("width", intMember(config, "width", kDefaultWidth));
  report->setInt32("height", intMember(config, "height", kDefaultHeight));
  report->setObject("surface", newSurface());
}

void SkyraSource::describeStopped(AMessage* report) const {
  report->setInt32("what", kWhatStopped);
}

SkyraSink::SkyraSink(const sp<ANetworkSession>& netSession, const sp<MySurface>& /*surface*/,
                     const sp<AMessage>& notify)
    : SkyraEndpoint("SkyraSink", netSession, nullptr, notify) {
  recordCall("SkyraSink");
}

void SkyraSink::describeConnected(const json& /*config*/, AMessage* report) const {
  report->setInt32("what", kWhatStarted);
}

void SkyraSink::describeStopped(AMessage* report) const { report->setInt32("what", kWhatStopped); }

}  // namespace skyra
