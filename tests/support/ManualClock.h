#pragma once

#include <chrono>
#include <memory>

namespace emberlume::test {

// A wall clock that only moves when a test moves it. Copies share one time, so the clock can
// be handed to the code under test by value and still be advanced from the test.
class ManualClock {
public:
    ManualClock() : current(std::make_shared<std::chrono::system_clock::time_point>(startTime())) {}

    std::chrono::system_clock::time_point operator()() const { return *current; }
    void advance(double seconds) {
        *current += std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double>(seconds));
    }
    void advanceMicroseconds(long long microseconds) { *current += std::chrono::microseconds(microseconds); }

private:
    // A fixed, arbitrary point, so no test depends on the date it runs.
    static std::chrono::system_clock::time_point startTime() {
        return std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
    }

    std::shared_ptr<std::chrono::system_clock::time_point> current;
};

}
