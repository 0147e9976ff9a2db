#include "devices/network_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "devices/poll_threads.h"
#include "base/settings_store.h"
#include "devices/fake_drivers.h"
#include "link/serial_link.h"

namespace ostrevia {
namespace {

TEST(PortList, FallsBackTo255EntriesWhenTheMachineReportsNone) {
  NetworkConfig config;
  config.SetPorts({});
  ASSERT_EQ(config.Ports().size(), 255u);
  EXPECT_EQ(config.Ports().front().text, "(COM1)");
  EXPECT_EQ(config.Ports().back().text, "(COM255)");
  config.PortIndex = 11;  // the twelfth entry
  EXPECT_EQ(config.PortNumber(), 12);
  EXPECT_EQ(config.PortEntryOfNumber(200), 199);
}

// The baud text selects an entry of the list only when equal to it; anything else selects none, and
// the configuration then offers no rate to open the link with.
TEST(BaudChoice, OnlyAnEntryOfTheListIsSelected) {
  struct Case {
    const char* text;
    std::optional<uint16_t> field;
  };
  const Case cases[] = {
      {"1200", 1200},       {"9600", 9600},     {"57600", 57600},     {"115200", 49664},  // 115200 in 16 bits
      {"12345", std::nullopt}, {"", std::nullopt},  {"0", std::nullopt}, {"49664", std::nullopt},
      {" 9600", std::nullopt}, {"9600 ", std::nullopt}, {"9600.0", std::nullopt}, {"1152000", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(SelectedBaudField(c.text), c.field);
    NetworkConfig config;
    config.Baud = c.text;
    EXPECT_EQ(config.BaudField(), c.field);
  }
  EXPECT_EQ(NoBaudSelectedLine("12345"), "Baud Rate: \"12345\"");
  EXPECT_EQ(NoBaudSelectedLine(""), "Baud Rate: \"\"");
}

TEST(GridKeys, TabStopsAtAddressTypeAndLabelNeverAtTheNumber) {
  struct Case {
    int row, column;
    bool forward;
    std::optional<GridCell> stop;
  };
  const Case cases[] = {
      {1, kColumnAddress, true, GridCell{1, kColumnDevice}},
      {1, kColumnDevice, true, GridCell{1, kColumnLabel}},
      {1, kColumnLabel, true, GridCell{2, kColumnAddress}},  // on to the next row, past "N°"
      {5, kColumnNumber, true, GridCell{5, kColumnAddress}},
      {64, kColumnLabel, true, std::nullopt},  // the last cell: the keyboard leaves the grid
      {2, kColumnAddress, false, GridCell{1, kColumnLabel}},
      {2, kColumnLabel, false, GridCell{2, kColumnDevice}},
      {5, kColumnNumber, false, GridCell{4, kColumnLabel}},
      {1, kColumnAddress, false, std::nullopt},
      {1, kColumnNumber, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column) + (c.forward ? " Tab" : " Shift+Tab"));
    EXPECT_EQ(TabStop(c.row, c.column, c.forward), c.stop);
  }
}

TEST(GridKeys, TypedLettersLookTheDeviceTypeUp) {
  const std::vector<std::string> types = {"K740", "K740_HUM", "K74x_LOP", "Murlentrack", "Vextrano", "Vextrano_QC"};
  struct Case {
    const char* current;
    const char* typed;
    std::optional<std::string> chosen;
  };
  const Case cases[] = {
      {"", "m", "Murlentrack"},
      {"", "V", "Vextrano"},
      {"", "vextrano_", "Vextrano_QC"},
      {"", "k74x", "K74x_LOP"},
      {"Vextrano", "ve", "Vextrano"},      // more keys keep the type while it still fits
      {"Vextrano", "vextrano_q", "Vextrano_QC"},
      {"K740", "k", "K740_HUM"},           // one key goes on to the next type with it
      {"K740_HUM", "kk", "K74x_LOP"},      // and so does the same key again
      {"K74x_LOP", "kkk", "K740"},         // round the list
      {"Murlentrack", "m", "Murlentrack"},  // the only one
      {"Nowhere", "v", "Vextrano"},        // a type that is not installed: from the top
      {"", "x", std::nullopt},
      {"K740", "k9", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.current) + " + " + c.typed);
    EXPECT_EQ(TypeAheadDeviceType(types, c.current, c.typed), c.chosen);
  }
  EXPECT_EQ(TypeAheadDeviceType({}, "", "k"), std::nullopt);
}

TEST(PortList, MachinePortsAreListedAsGivenWithTheirNumbers) {
  NetworkConfig config;
  config.SetPorts({MachinePortEntry(3, "FT232R USB UART ttyUSB0"), MachinePortEntry(1, "ttyS0")});
  ASSERT_EQ(config.Ports().size(), 2u);
  EXPECT_EQ(config.Ports()[0].text, "FT232R USB UART ttyUSB0 (COM3)");
  config.PortIndex = 0;
  EXPECT_EQ(config.PortNumber(), 3);
  EXPECT_EQ(config.PortEntryOfNumber(1), 1);
  EXPECT_EQ(config.PortEntryOfNumber(3), 0);
  EXPECT_EQ(config.PortEntryOfNumber(9), 1);  // not listed: the second entry
  config.PortIndex = 7;                       // a stored choice beyond the list
  EXPECT_EQ(config.PortNumber(), 1);

  config.SetPorts({MachinePortEntry(4, "ttyS3")});
  EXPECT_EQ(config.PortEntryOfNumber(9), 0);  // a one-entry list has no second entry
}

TEST(PortList, NumberOfAListText) {
  struct Case {
    const char* text;
    int number;
  };
  const Case cases[] = {
      {"(COM3)", 3},         {"Porta de comunicação (COM12)", 12}, {"ttyUSB0 (COM255)", 255},
      {"ttyS0", 1},          {"(COM)", 1},                         {"(COMx)", 1},
      {"", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(PortNumberOfText(c.text), c.number) << c.text;
}

TEST(GridCells, LabelsAreTrimmedAndDuplicatesRefused) {
  NetworkConfig config;
  config.SetCell(kColumnLabel, 1, "  Forno 1  ");
  EXPECT_EQ(config.LeaveCell(kColumnLabel, 1), "");
  EXPECT_EQ(config.Cell(kColumnLabel, 1), "Forno 1");

  config.SetCell(kColumnLabel, 2, " Forno 1");
  EXPECT_EQ(config.LeaveCell(kColumnLabel, 2), "Label já declarado");
  EXPECT_EQ(config.Cell(kColumnLabel, 2), "");

  config.SetCell(kColumnLabel, 3, "forno 1");  // letter case makes it another label
  EXPECT_EQ(config.LeaveCell(kColumnLabel, 3), "");

  // Empty labels are no duplicates of each other.
  config.SetCell(kColumnLabel, 5, "   ");
  EXPECT_EQ(config.LeaveCell(kColumnLabel, 5), "");
  EXPECT_EQ(config.LeaveCell(kColumnLabel, 6), "");

  config.SetCell(kColumnAddress, 1, "7");
  config.SetCell(kColumnAddress, 64, " 7 ");
  config.AddressDeclared = "Endereço repetido";  // the translated text is the one shown
  EXPECT_EQ(config.LeaveCell(kColumnAddress, 64), "Endereço repetido");
  EXPECT_EQ(config.Cell(kColumnAddress, 64), "");

  // Device types are not checked.
  config.SetCell(kColumnDevice, 1, "K740");
  config.SetCell(kColumnDevice, 2, "K740");
  EXPECT_EQ(config.LeaveCell(kColumnDevice, 2), "");
}

TEST(ParityWarning, ShownWithAParityUnlessEveryRowIsAModuleWithParity) {
  NetworkConfig config;
  config.Table[0] = {"1", "K740", "Forno"};
  config.Parity = 2;
  EXPECT_TRUE(config.ParityWarningVisible());
  config.Parity = 0;
  EXPECT_FALSE(config.ParityWarningVisible());

  config.Parity = 1;
  for (auto& row : config.Table) row.Device = "Vextrano";
  config.Table[40].Device = "Vextrano_QC";
  EXPECT_FALSE(config.ParityWarningVisible());
  config.Table[63].Device = "";  // an empty type counts as another type
  EXPECT_TRUE(config.ParityWarningVisible());
}

class StoredNetwork : public testing::DriverFolder {
 protected:
  void SetUp() override {
    DriverFolder::SetUp();
    Install("FakeGood", "Tres");
    Use({"a"});
  }
  std::string StorePath() const { return (root_ / "ostrevia.reg").string(); }
};

TEST_F(StoredNetwork, SaveWritesEveryRowAndLoadAppliesThem) {
  DeviceNetwork network;
  network.Config.PortIndex = 4;
  network.Config.Baud = "115200";
  network.Config.Timeout = 300;
  network.Config.Parity = 2;
  network.Config.Table[1] = {"5", "Tres", "Estufa"};
  {
    SettingsStore store(StorePath());
    ASSERT_TRUE(network.Save(store));
    const auto names = store.ValueNames("Software\\Kova\\Ostrevia\\Settings\\Communication");
    EXPECT_EQ(names.size(), 4u + 3u * 64u);  // empty rows too
  }

  DeviceNetwork loaded;
  int applied = 0;
  loaded.AfterApply.push_back([&] { ++applied; });
  uThreadMain poll;
  poll.SetPollEnabled(true);
  SettingsStore store(StorePath());
  ASSERT_TRUE(loaded.LoadStored(store, &poll).ok);
  EXPECT_TRUE(poll.GetPollEnabled());  // restored after the apply
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(loaded.Config.PortIndex, 4);
  EXPECT_EQ(loaded.Config.BaudField(), 49664);  // 115200 in 16 bits, as the link expects it
  EXPECT_EQ(Link().line.Timeout, 300);
  EXPECT_EQ(Link().line.Parity, 2);
  EXPECT_EQ(loaded.Config.Applied[1], "Estufa");
  ASSERT_EQ(loaded.Devices.Count(), 1u);
  EXPECT_EQ(loaded.Devices.At(0).PortNumber, 5);  // entry 4 of the fallback list is COM5
  EXPECT_EQ(loaded.Devices.At(0).ChannelCount, 3);

  loaded.RemoveAppliedDevices();
  EXPECT_EQ(loaded.Devices.Count(), 0u);
}

TEST_F(StoredNetwork, SaveFailsWhenTheStoreCannotBeWritten) {
  std::ofstream(root_ / "not-a-folder") << "x";  // the store's folder is a file
  SettingsStore store((root_ / "not-a-folder" / "ostrevia.reg").string());
  DeviceNetwork network;
  EXPECT_FALSE(network.Save(store));
}

}  // namespace
}  // namespace ostrevia
