#pragma once
// Waiting on one descriptor until a deadline, for the link's reads and its connections.
#include <chrono>

namespace ostrevia {

// Waits until `fd` shows one of `events` (or hangs up, or fails) or `deadline` passes; an interrupted
// wait goes on, and a deadline already past looks once without waiting. The events that came (revents),
// 0 at the deadline, -1 when the wait failed (errno).
int PollUntil(int fd, short events, std::chrono::steady_clock::time_point deadline);

}  // namespace ostrevia
