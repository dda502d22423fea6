// Keeps Wine's server and helpers alive for a test run; `wineserver -k` ends it. Bounded, so
// an interrupted run does not leave Wine running for long.
#include <chrono>
#include <thread>

int main() {
    std::this_thread::sleep_for(std::chrono::minutes(30));
}
