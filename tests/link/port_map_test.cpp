/*
 * Checks how ports get numbers from 1 to 255 and keep them. A scratch folder stands in for the
 * sysfs and /dev trees, and a settings store in that same folder holds the map. Ports listed from
 * the two trees are what AddNewPorts is meant to number; Tie sets a number by hand, and PathOf and
 * NumberOf look it up in either direction. Several tests write raw values under kPortMapKey and
 * then read them through PortMap, so the store is the state that both sides share. The last
 * fixture test carries a number through the resolver to an open link.
 */
#include "link/port_map.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "base/settings_store.h"
#include "link/serial_link.h"
#include "support/files.h"
#include "support/pty_peer.h"

namespace ostrevia {
namespace {

namespace fs = std::filesystem;

class PortMapTest : public ::testing::Test {
 protected:
  void SetUp() override { store_ = std::make_unique<SettingsStore>((root_ / "ostrevia.reg").string()); }

  // Creates missing parent folders first, so callers can name deep paths directly. The newline
  // added to the text means a product or type file reads back with a line end, which the expected
  // port names do not have.
  static void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    fixture::WriteText(file, text + "\n");
  }
  // A tty of the fake sysfs, with its device directory under devices/.
  void Tty(const std::string& name, const std::string& deviceDir, const std::string& type = {}) {
    const fs::path tty = root_ / "sys" / name;
    const fs::path device = root_ / "devices" / deviceDir;
    fs::create_directories(tty);
    fs::create_directories(device);
    fs::create_directory_symlink(device, tty / "device");
    if (!type.empty()) Write(tty / "type", type);
  }

  // Declaration order matters: root_ is initialised from scratch_, and in reverse order store_ is
  // destroyed before the folder that holds its file.
  fixture::ScratchFolder scratch_;
  const fs::path root_ = scratch_.Path();
  std::unique_ptr<SettingsStore> store_;
};

TEST_F(PortMapTest, ListsTheMachinePortsInNaturalOrder) {
  Tty("ttyS0", "pnp/ttyS0", "4");
  Tty("ttyS1", "platform/ttyS1", "0");  // no UART behind it
  Tty("ttyUSB0", "usb1/1-1/1-1:1.0/ttyUSB0");
  // The product file lies two levels above the device directory of ttyUSB0 (1-1/1-1:1.0/ttyUSB0),
  // so the lookup has to climb to find it. ttyUSB2 and ttyUSB10 have none and are expected under
  // their tty names.
  Write(root_ / "devices/usb1/1-1/product", "FT232R USB UART");
  Tty("ttyUSB10", "usb1/1-3/1-3:1.0/ttyUSB10");
  Tty("ttyUSB2", "usb1/1-2/1-2:1.0/ttyUSB2");
  fs::create_directories(root_ / "sys/tty0");  // a console: no device
  fs::create_directories(root_ / "dev/serial/by-id");
  // The relative target resolves to dev/ttyUSB0, which is not created here, so the link dangles
  // and must be matched to the tty without its target existing.
  fs::create_symlink("../../ttyUSB0", root_ / "dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0");
  Write(root_ / "dev/ttyACM0", "");  // known to /dev only

  const auto ports = ListMachinePorts((root_ / "sys").string(), (root_ / "dev").string());
  const std::string dev = (root_ / "dev").string();
  // The by-id path replaces /ttyUSB0 but keeps its place in the order, and 2 comes before 10,
  // where a plain text sort would reverse them. ttyS1 and tty0 are absent.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {dev + "/ttyACM0", "ttyACM0"},
      {dev + "/ttyS0", "ttyS0"},
      {dev + "/serial/by-id/usb-FTDI_FT232R_A1-if00-port0", "FT232R USB UART"},
      {dev + "/ttyUSB2", "ttyUSB2"},
      {dev + "/ttyUSB10", "ttyUSB10"},
  };
  ASSERT_EQ(ports.size(), expected.size());
  for (size_t i = 0; i < ports.size(); ++i) {
    EXPECT_EQ(ports[i].path, expected[i].first);
    EXPECT_EQ(ports[i].name, expected[i].second);
  }
}

TEST_F(PortMapTest, NewPortsTakeTheNextFreeNumbersAndKeepThem) {
  PortMap map(*store_);
  ASSERT_TRUE(map.Tie(2, "/tmp/sim-link"));
  // Number 2 is taken by hand, so the three ports get 1, 3 and 4.
  ASSERT_TRUE(map.AddNewPorts({{"/dev/ttyS0", "ttyS0"}, {"/dev/ttyUSB0", "adapter"}, {"/dev/ttyUSB1", "other"}}));
  EXPECT_EQ(map.Entries(), (std::map<unsigned, std::string>{
                               {1, "/dev/ttyS0"}, {2, "/tmp/sim-link"}, {3, "/dev/ttyUSB0"}, {4, "/dev/ttyUSB1"}}));
  // The first adapter is unplugged and a new one arrives: the numbers seen before stay.
  ASSERT_TRUE(map.AddNewPorts({{"/dev/ttyS0", "ttyS0"}, {"/dev/ttyUSB1", "other"}, {"/dev/ttyACM0", "modem"}}));
  const auto entries = map.Entries();
  // ttyUSB0 is missing from the second list yet still holds 3, so the new ttyACM0 gets 5 instead
  // of filling that place.
  EXPECT_EQ(entries.at(3), "/dev/ttyUSB0");
  EXPECT_EQ(entries.at(4), "/dev/ttyUSB1");
  EXPECT_EQ(entries.at(5), "/dev/ttyACM0");
  EXPECT_EQ(map.PathOf(5), "/dev/ttyACM0");
  EXPECT_EQ(map.PathOf(6), std::nullopt);
}

TEST_F(PortMapTest, APathNamingAMappedDeviceGetsNoSecondNumber) {
  Write(root_ / "ttyUSB0", "");
  fs::create_symlink(root_ / "ttyUSB0", root_ / "by-id-link");
  PortMap map(*store_);
  ASSERT_TRUE(map.Tie(7, (root_ / "ttyUSB0").string()));
  EXPECT_EQ(map.NumberOf((root_ / "by-id-link").string()), 7u);
  // Adding a port that is already mapped through its link target counts as success and leaves the
  // single entry alone.
  ASSERT_TRUE(map.AddNewPorts({{(root_ / "by-id-link").string(), "adapter"}}));
  EXPECT_EQ(map.Entries().size(), 1u);
}

TEST_F(PortMapTest, TieReplacesAnEntryWhateverItsLetterCase) {
  ASSERT_TRUE(store_->WriteString(kPortMapKey, "com5", "/dev/old"));
  PortMap map(*store_);
  ASSERT_TRUE(map.Tie(5, "/dev/new"));
  EXPECT_EQ(map.Entries(), (std::map<unsigned, std::string>{{5, "/dev/new"}}));
  EXPECT_FALSE(map.Tie(0, "/dev/x"));
  EXPECT_FALSE(map.Tie(256, "/dev/x"));
  EXPECT_FALSE(map.Tie(3, ""));
}

// An endpoint is kept as written and never taken for a file of the working folder; Untie removes an
// entry under whatever letter case it was stored with.
TEST_F(PortMapTest, EndpointsAreKeptAsWrittenAndEntriesCanBeRemoved) {
  PortMap map(*store_);
  ASSERT_TRUE(map.Tie(20, "tcp://127.0.0.1:4001"));
  // Written behind the map's back after it was built: the lookups below find it, so they depend on
  // the store's current content.
  ASSERT_TRUE(store_->WriteString(kPortMapKey, "com21", "modbus-tcp://[::1]:502"));
  EXPECT_EQ(map.PathOf(20), "tcp://127.0.0.1:4001");
  EXPECT_EQ(map.NumberOf("tcp://127.0.0.1:4001"), 20u);
  EXPECT_EQ(map.NumberOf("tcp://127.0.0.1:4002"), std::nullopt);
  EXPECT_EQ(map.NumberOf("modbus-tcp://[::1]:502"), 21u);
  ASSERT_TRUE(map.Untie(21));
  ASSERT_TRUE(map.Untie(22));  // nothing to remove
  EXPECT_EQ(map.Entries(), (std::map<unsigned, std::string>{{20, "tcp://127.0.0.1:4001"}}));
}

TEST_F(PortMapTest, OddValuesInTheStoreAreLeftOut) {
  for (const char* name : {"COM0", "COM256", "COMx", "Port1", "COM"})
    ASSERT_TRUE(store_->WriteString(kPortMapKey, name, "/dev/ttyS9"));
  // An empty path and a value of integer type are dropped even though their names are valid; only
  // COM8 remains.
  ASSERT_TRUE(store_->WriteString(kPortMapKey, "COM4", ""));
  ASSERT_TRUE(store_->WriteInteger(kPortMapKey, "COM6", 3));
  ASSERT_TRUE(store_->WriteString(kPortMapKey, "COM8", "/dev/ttyS8"));
  EXPECT_EQ(PortMap(*store_).Entries(), (std::map<unsigned, std::string>{{8, "/dev/ttyS8"}}));
}

TEST_F(PortMapTest, NoNumberLeft) {
  PortMap map(*store_);
  // Fills every number up to kMaxPortNumber in one batch, so the single check on CommitBatch
  // covers all the writes.
  store_->BeginBatch();
  for (unsigned n = 1; n <= kMaxPortNumber; ++n) store_->WriteString(kPortMapKey, "COM" + std::to_string(n), "/p" + std::to_string(n));
  ASSERT_TRUE(store_->CommitBatch());
  EXPECT_FALSE(map.AddNewPorts({{"/dev/ttyUSB0", "adapter"}}));
  EXPECT_EQ(map.NumberOf("/dev/ttyUSB0"), std::nullopt);
}

TEST_F(PortMapTest, ALinkOpensPortNumbersThroughTheStoresMap) {
  test::PtyPeer peer;
  ASSERT_TRUE(PortMap(*store_).Tie(3, peer.SlavePath()));
  SerialLink link;
  link.SetPortResolver(PortResolverFor(*store_));
  EXPECT_TRUE(link.OpenDriver(3, 9600)) << link.OpenError();
  EXPECT_EQ(link.DevicePath(), peer.SlavePath());
  link.CloseDriver();
  // Number 255 is within range but has no entry, so the resolver has no path to give and the
  // opening fails.
  EXPECT_FALSE(link.OpenDriver(255, 9600));
  // The store, reopened from its file, keeps the map.
  SettingsStore reopened(store_->FilePath());
  EXPECT_EQ(PortMap(reopened).PathOf(3), peer.SlavePath());
}

TEST(PortName, Parsing) {
  // Letter case does not matter, but the whole text must fit: COM0001 is refused although its
  // digits amount to 1, and so is a trailing letter.
  const struct {
    const char* text;
    std::optional<unsigned> number;
  } cases[] = {{"COM1", 1u},         {"com12", 12u},        {"Com255", 255u},     {"COM0", std::nullopt},
               {"COM256", std::nullopt}, {"COM", std::nullopt}, {"COM1a", std::nullopt}, {"/dev/ttyS0", std::nullopt},
               {"COM0001", std::nullopt}, {"LPT1", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ParsePortName(c.text), c.number) << c.text;
}

}  // namespace
}  // namespace ostrevia
