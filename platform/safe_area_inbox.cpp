#include "platform/safe_area_inbox.h"

#include <algorithm>
#include <mutex>

#ifdef __ANDROID__
#include <jni.h>
#endif

namespace platform {

namespace {

std::mutex g_lock;
bool g_posted = false;
engine::SafeArea g_area;

// Never negative, never past any screen (nor NaN).
float pixels(float v) {
  return v > 0 ? std::min(v, 100000.f) : 0.f;
}

}  // namespace

void postSafeArea(const engine::SafeArea& area) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_area = {pixels(area.left), pixels(area.right), pixels(area.top), pixels(area.bottom)};
  g_posted = true;
}

bool takePostedSafeArea(engine::SafeArea& area) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_posted) return false;
  g_posted = false;
  area = g_area;
  return true;
}

}  // namespace platform

#ifdef __ANDROID__
// FpsActivity.nativeSetSafeArea (android/app/src/main/java/.../FpsActivity.java), called on the UI
// thread whenever the window's insets change.
extern "C" JNIEXPORT void JNICALL Java_com_fpsgame_mobile_FpsActivity_nativeSetSafeArea(
    JNIEnv*, jclass, jint left, jint top, jint right, jint bottom) {
  platform::postSafeArea({static_cast<float>(left), static_cast<float>(right),
                          static_cast<float>(top), static_cast<float>(bottom)});
}
#endif
