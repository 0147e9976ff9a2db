/*
 * Waits on one descriptor until an event or a fixed deadline, giving the returned events, 0 or -1.
 */
#include "link/fd_wait.h"

#include <poll.h>

#include <cerrno>
#include <ctime>

namespace ostrevia {

int PollUntil(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    // Recomputed each pass, so signals cannot stretch the wait.
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
    // A past deadline becomes a zero timeout, so readiness is still checked once.
    const long long ns = left.count() > 0 ? left.count() : 0;
    const timespec timeout{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    pollfd p{fd, events, 0};
    const int ready = ::ppoll(&p, 1, &timeout, nullptr);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return -1;
    if (ready > 0) return p.revents;
    if (std::chrono::steady_clock::now() >= deadline) return 0;
  }
}

}  // namespace ostrevia
