// The casting stack's wrappers of the platform's Java objects. InitClass returns 0 on success.
#pragma once

#include <jni.h>
#include <skyra/message.h>
#include <skyra/ref_base.h>

namespace skyra {

// Keeps a Java object alive. Create and release it on attached threads.
class JavaObject : public RefBase {
 public:
  explicit JavaObject(jobject object);

  jobject getObject() const { return mObject; }

 protected:
  ~JavaObject() override;

 private:
  const jobject mObject;
};

class MySurface : public JavaObject {
 public:
  using JavaObject::JavaObject;
};

class MyWifiManager : public RefBase {
 public:
  static int InitClass(JNIEnv* env);

  // Switches the direct Wi-Fi link to that host on or off.
  void setTdlsEnabled(const AString& remoteHost, bool enabled);
};

class MyContext : public JavaObject {
 public:
  using JavaObject::JavaObject;
  static int InitClass(JNIEnv* env);

  sp<MyWifiManager> getWifiManager() const;
};

// The bridge only initialises these.
struct MyMediaCodec {
  static int InitClass(JNIEnv* env);
};
struct MyMediaFormat {
  static int InitClass(JNIEnv* env);
};
struct MyAudioRecord {
  static int InitClass(JNIEnv* env);
};
struct MyDisplayManager {
  static int InitClass(JNIEnv* env);
};
struct MyVirtualDisplay {
  static int InitClass(JNIEnv* env);
};
struct MyBundle {
  static int InitClass(JNIEnv* env);
};

}  // namespace skyra
