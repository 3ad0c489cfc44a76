#include "smt/utils/large_stack.h"

#include <exception>
#include <pthread.h>

namespace drev {

namespace {

struct Call {
    const std::function<int()> *work;
    int result = 0;
    std::exception_ptr failure;
};

void *thread_main(void *arg)
{
    Call *call = static_cast<Call *>(arg);
    try {
        call->result = (*call->work)();
    } catch (...) {
        call->failure = std::current_exception();
    }
    return nullptr;
}

} // namespace

int run_with_large_stack(const std::function<int()> &work, size_t bytes)
{
    Call call{&work, 0, nullptr};
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return work();
    pthread_t thread;
    const bool made = pthread_attr_setstacksize(&attr, bytes) == 0 &&
                      pthread_create(&thread, &attr, thread_main, &call) == 0;
    pthread_attr_destroy(&attr);
    // Not enough address space for the stack: the work runs here.
    if (!made) return work();
    pthread_join(thread, nullptr);
    if (call.failure) std::rethrow_exception(call.failure);
    return call.result;
}

} // namespace drev
