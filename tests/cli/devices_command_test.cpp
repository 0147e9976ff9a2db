/*
 * Runs the devices command and looks for chosen lines of its listing, then checks that an extra
 * argument is refused as a wrong command line.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/programs.h"

namespace {

using ostrevia::fixture::ProgramRun;
using ostrevia::fixture::RunCli;

TEST(DevicesCommand, ListsEveryShippedTypeWithItsReadCodeRegisterAndChannels) {
  const ProgramRun run = RunCli({"devices"});
  ASSERT_EQ(run.status, 0);
  for (const char* line : {"K740: function 3, first register 1, 3 channels\n",
                           "Vextrano_QC: function 3, first register 200, 8 channels\n",
                           "   5  Contador 1 (offset 10)\n",
                           "Murlentrack: function 3, first register 0, 8 channels\n",
                           "   3  Setpoint Temperatura (offset 2)\n"}) {
    // Lines are searched for one by one, so their order is not checked and further device types do
    // not break the test.
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "in:\n" << run.out;
  }
}

TEST(DevicesCommand, RefusesArguments) { EXPECT_EQ(RunCli({"devices", "--all"}).status, 2); }

}  // namespace
