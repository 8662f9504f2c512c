#pragma once

#include <glib-object.h>

#include <utility>

namespace parcelwise::platform {

// Owns one reference to a GLib-counted object and drops it with `unref` when
// it goes: a GObject by default, or a boxed type that keeps its own count
// (GlibPtr<WebKitScriptDialog, webkit_script_dialog_unref>). A reference
// that never leaves its block reads as well with g_autoptr; this holder is
// for one that moves, sits in a struct or outlives the call that made it.
template <typename T, auto unref = g_object_unref>
class GlibPtr {
 public:
  GlibPtr() = default;
  // Adopts a reference that the caller owns (a "transfer full" result).
  explicit GlibPtr(T* object) : object_(object) {}
  GlibPtr(const GlibPtr&) = delete;
  GlibPtr& operator=(const GlibPtr&) = delete;
  GlibPtr(GlibPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GlibPtr& operator=(GlibPtr&& other) noexcept {
    if (this != &other) reset(std::exchange(other.object_, nullptr));
    return *this;
  }
  ~GlibPtr() { reset(); }

  // The old reference is dropped only after the new one is in place, so an
  // unref that ends up back here (a finalizer) sees a consistent holder.
  void reset(T* object = nullptr) {
    if (T* old = std::exchange(object_, object)) unref(old);
  }
  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

template <typename T>
using GObjectPtr = GlibPtr<T>;

}  // namespace parcelwise::platform
