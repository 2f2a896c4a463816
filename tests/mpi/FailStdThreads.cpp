// Preloaded into one rank of a test job: every thread that std::thread starts fails to start
// (EAGAIN), as on a node out of threads; the MPI library's own threads start as usual.
#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <cstring>

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                              void* arg) {
  using TCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto next = reinterpret_cast<TCreate>(dlsym(RTLD_NEXT, "pthread_create"));
  Dl_info where{};
  if (dladdr(reinterpret_cast<void*>(start), &where) != 0 && where.dli_fname != nullptr &&
      std::strstr(where.dli_fname, "libstdc++") != nullptr)
    return EAGAIN;
  return next(thread, attr, start, arg);
}
