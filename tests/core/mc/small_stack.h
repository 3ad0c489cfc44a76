// Runs a piece of a test on a thread with a small native stack, so that a
// walk that recursed once per nested operator would overflow it.
#pragma once

#include <pthread.h>

#include <functional>

inline void run_on_small_stack(const std::function<void()>& body, size_t bytes = 256 * 1024) {
#if defined(__SANITIZE_ADDRESS__)
  // The address sanitizer's frames are several times larger (red zones
  // around every local): the same depth of walk needs a larger stack.
  bytes *= 8;
#endif
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t tid;
  auto call = [](void* p) -> void* {
    (*static_cast<const std::function<void()>*>(p))();
    return nullptr;
  };
  if (pthread_create(&tid, &attr, call, const_cast<std::function<void()>*>(&body)) == 0) pthread_join(tid, nullptr);
  pthread_attr_destroy(&attr);
}
