// The poll step over a device list with a scripted link, and who sets and clears PollEnabled.
#include "monitor/poll_loop.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "devices/poll_threads.h"
#include "devices/device_list.h"
#include "base/comm_status.h"

namespace ostrevia {
namespace {

// A link whose reads fail for the devices named in `failing` with status 8.
struct ScriptedLink {
  bool open = true;
  int closes = 0;
  std::vector<std::string> reads;
  std::map<std::string, int> failing;
  int status = 0;
  std::string text = "before";
  std::optional<unsigned> lostPort;

  PollLink Link() {
    PollLink l;
    l.IsOpen = [this] { return open; };
    l.Close = [this] {
      open = false;
      ++closes;
    };
    l.Read = [this](Device& d) {
      reads.push_back(d.Name);
      auto f = failing.find(d.Name);
      status = f == failing.end() ? 0 : f->second;
      return status == 0 ? 0 : 1;
    };
    l.Status = [this] { return status; };
    l.SetStatusText = [this](std::string t) { text = std::move(t); };
    l.LostPort = [this] { return lostPort; };
    return l;
  }
};

class PollStep : public ::testing::Test {
 protected:
  Device& Add(const std::string& name, bool polled = true, int users = 1) {
    Device& d = devices.CreateFromEntry({name, "X", "X", 1, 0, 0});
    d.Polling = polled ? 1 : 0;
    d.UseCount = users;
    return d;
  }
  void Step() { PollDevices(devices, cursor, [this](const std::string& t) { reports.push_back(t); }, link.Link()); }

  DeviceList devices;
  PollCursor cursor;
  ScriptedLink link;
  std::vector<std::string> reports;
};

TEST_F(PollStep, ReadsPolledDevicesAndKeepsTheStatusOfTheLastRead) {
  Add("a");
  Add("b");
  Add("c", false);
  link.failing["a"] = 8;
  Step();
  EXPECT_EQ(link.reads, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(link.text, "");  // a failure followed by a success leaves the text empty
  EXPECT_FALSE(devices.FindByName("a")->HasData);
  EXPECT_TRUE(devices.FindByName("b")->HasData);
  EXPECT_TRUE(devices.FindByName("a")->Polling);  // a failed read does not stop the polling

  // The status line names the device whose read failed.
  link.failing["b"] = 8;
  Step();
  EXPECT_EQ(link.text, "Erro de comunicação Código 8 (b)");
  EXPECT_EQ(link.closes, 0);
  EXPECT_TRUE(reports.empty());
}

// A lost port keeps the link open: every device stays polled, each read fails, and the status line
// names the port instead of the status code; once it is back the codes come again.
TEST_F(PollStep, ALostPortKeepsPollingAndNamesThePortInTheStatusLine) {
  Add("a");
  Add("b");
  link.failing = {{"a", 8}, {"b", 8}};
  link.lostPort = 7;
  for (int step = 0; step < 3; ++step) Step();
  EXPECT_EQ(link.reads.size(), 6u);
  EXPECT_EQ(link.text, "Conexão perdida na porta COM7. Tentando reconectar...");
  EXPECT_TRUE(devices.FindByName("a")->Polling);
  EXPECT_TRUE(devices.FindByName("b")->Polling);
  EXPECT_EQ(link.closes, 0);

  link.lostPort.reset();
  link.failing = {{"b", 5}};
  Step();
  EXPECT_EQ(link.text, "Erro de comunicação Código 5 (b)");
  link.failing.clear();
  Step();
  EXPECT_EQ(link.text, "");
}

TEST_F(PollStep, ADeviceWithoutUsersStopsBeingPolledAndTheLastOneClosesTheLink) {
  Add("a");
  Device& b = Add("b");
  b.UseCount = 0;  // its last pen was removed
  Step();
  EXPECT_EQ(link.reads, (std::vector<std::string>{"a"}));
  EXPECT_FALSE(b.Polling);
  EXPECT_TRUE(link.open);

  // An error shown goes with the last polled device: no window polls any more.
  link.failing["a"] = 8;
  Step();
  EXPECT_EQ(link.text, "Erro de comunicação Código 8 (a)");
  devices.FindByName("a")->UseCount = 0;
  Step();
  EXPECT_FALSE(devices.FindByName("a")->Polling);
  EXPECT_EQ(link.closes, 1);
  EXPECT_FALSE(link.open);
  EXPECT_EQ(link.text, "");
}

TEST_F(PollStep, AClosedLinkStopsThePollingOfEveryDeviceTheWalkReaches) {
  Add("a");
  Add("b");
  link.open = false;
  link.text = "Erro de comunicação Código 8 (a)";
  Step();
  EXPECT_TRUE(link.reads.empty());
  EXPECT_FALSE(devices.FindByName("a")->Polling);
  EXPECT_FALSE(devices.FindByName("b")->Polling);
  EXPECT_EQ(link.text, "");  // nothing is polled: no error stays on show
  EXPECT_EQ(link.closes, 0);  // nothing to close

  // An empty list: nothing happens.
  DeviceList empty;
  PollDevices(empty, cursor, nullptr, link.Link());
}

TEST(PollEnabled, FollowsTheButtonsThePauseOfAnApplyAndTheLastWindow) {
  // The play and stop buttons, the pause of an apply, and the last window closed.
  uThreadMain poll;
  CommButtons buttons;
  PlayComm(poll, buttons);
  EXPECT_TRUE(poll.GetPollEnabled());
  EXPECT_FALSE(buttons.PlayEnabled);
  EXPECT_TRUE(buttons.StopEnabled);
  StopComm(poll, buttons);
  EXPECT_FALSE(poll.GetPollEnabled());
  EXPECT_TRUE(buttons.PlayEnabled);
  EXPECT_FALSE(buttons.StopEnabled);

  for (bool autoComm : {false, true}) {
    for (bool before : {false, true}) {
      SCOPED_TRACE(std::string(autoComm ? "auto" : "manual") + (before ? ", running" : ", stopped"));
      poll.SetPollEnabled(before);
      {
        const MonitorPollPause pause(poll, autoComm);
        EXPECT_FALSE(poll.GetPollEnabled());
      }
      EXPECT_EQ(poll.GetPollEnabled(), autoComm || before);
    }
  }

  SetCommStatusText("Erro de comunicação Código 8 (Forno 1)");
  AfterLastMonitorWindowClosed(poll, buttons);
  EXPECT_EQ(CommStatusText(), "");  // no window polls: the last error goes
  EXPECT_FALSE(poll.GetPollEnabled());
  EXPECT_FALSE(buttons.PlayEnabled);
  EXPECT_FALSE(buttons.StopEnabled);
  AfterMonitoringFileLoaded(false, poll, buttons);
  EXPECT_FALSE(poll.GetPollEnabled());
  EXPECT_TRUE(buttons.PlayEnabled);
  AfterMonitoringFileLoaded(true, poll, buttons);
  EXPECT_TRUE(poll.GetPollEnabled());
}

}  // namespace
}  // namespace ostrevia
