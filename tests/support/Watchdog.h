#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace emberlume::test {

// Runs `work` on a thread of its own and waits for it at most `patience`, which is meant to be
// far longer than the work may take. Work still running then can not be stopped, so the test
// program ends at once, saying what hung: a hang fails the run instead of never ending it.
template <typename Result>
Result finishedWithin(std::chrono::seconds patience, const std::string& what, std::function<Result()> work) {
    std::packaged_task<Result()> task(std::move(work));
    std::future<Result> result = task.get_future();
    std::thread runner(std::move(task));
    if (result.wait_for(patience) != std::future_status::ready) {
        std::fprintf(stderr, "FAILED: %s did not end within %lld s\n", what.c_str(),
                     static_cast<long long>(patience.count()));
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
    runner.join();
    return result.get();
}

}
