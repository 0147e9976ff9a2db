/*
 * Two calls must return one address, so all callers share one lock.
 */
#include "base/network_lock.h"

#include <gtest/gtest.h>

TEST(NetworkLock, IsOneMutexForTheWholeProgram) { EXPECT_EQ(&ostrevia::NetworkLock(), &ostrevia::NetworkLock()); }
