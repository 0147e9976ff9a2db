/*
 * Puts rows of the network table through ApplyNetworkTable, with fake drivers behind the type
 * names, and checks the three things an apply can change: the device list, the applied labels and
 * the cells. A row's label is the key that ties it to a device, so the same label updates a device
 * and a new one creates another. The fixture keeps table, labels and devices between calls, which
 * lets a test edit a cell and apply again. Loops over cases use local copies instead, so that no
 * case sees the devices of the one before. The last test covers the conversion of address texts
 * alone.
 */
#include "devices/network_table.h"

#include <gtest/gtest.h>

#include "devices/device_list.h"
#include "devices/fake_drivers.h"

namespace ostrevia {
namespace {

// Types "Tres" (3 channels "Alfa", "Beta", "Gama"), "Largo" (21 channels), "Bare" (no parameter texts).
class NetworkApply : public testing::DriverFolder {
 protected:
  // Rows refer to a driver by the second name given to Install: a cell says "Tres", not
  // "FakeGood".
  void SetUp() override {
    DriverFolder::SetUp();
    Install("FakeGood", "Tres");
    Install("FakeWide", "Largo");
    Install("FakeBare", "Bare");
    Use({"a"});
  }

  // Works on the fixture's members, so a second call in one test is a re-apply over the devices of
  // the first.
  ApplyResult Apply(uint8_t port = 3, uint16_t baud = 9600) {
    return ApplyNetworkTable(table_, applied_, devices_, port, baud);
  }

  NetworkTable table_;
  AppliedLabels applied_;
  DeviceList devices_;
};

// Rows 0, 4 and 7 are filled to leave gaps: the devices come out packed at 0, 1 and 2 in row
// order.
TEST_F(NetworkApply, CreatesOneDevicePerConfiguredRowWithItsDriverChannels) {
  table_[0] = {"1", "Tres", "Forno"};
  table_[4] = {"12", "Largo", "Linha 2"};
  table_[7] = {"9", "Ausente", "Sem driver"};
  // 49664 is what is left of 115200 in 16 bits (115200 - 65536), so the field must carry it
  // unchanged.
  ASSERT_TRUE(Apply(4, 49664).ok);

  ASSERT_EQ(devices_.Count(), 3u);
  const Device& forno = devices_.At(0);
  EXPECT_EQ(forno.Name, "Forno");
  EXPECT_EQ(forno.TypeName, "Tres");
  EXPECT_EQ(forno.AppliedType, "Tres");
  EXPECT_EQ(forno.SlaveAddress, 1);
  EXPECT_EQ(forno.PortNumber, 4);
  EXPECT_EQ(forno.BaudRate, 49664);
  EXPECT_EQ(forno.ChannelCount, 3);
  EXPECT_EQ(forno.ChannelNames[0], "Alfa");
  EXPECT_EQ(forno.ChannelNames[2], "Gama");
  // The name array is longer than the channel count; entries past the count stay empty.
  EXPECT_EQ(forno.ChannelNames[3], "");
  ASSERT_EQ(forno.Values.size(), 3u);
  // A new device already has one sample per channel, holding kNoValue, so Values[k][0] exists
  // before the first read.
  EXPECT_EQ(forno.Values[1], std::vector<float>{kNoValue});
  EXPECT_EQ(forno.SampleCount[2], 1u);
  EXPECT_FALSE(forno.HasData);
  EXPECT_FALSE(forno.Polling);

  EXPECT_EQ(devices_.At(1).ChannelCount, 21);  // the driver's 30 limited to the channel arrays
  EXPECT_EQ(devices_.At(1).ChannelNames[20], "Canal 21");
  // A type without a driver gives a device without channels.
  EXPECT_EQ(devices_.At(2).ChannelCount, 0);
  EXPECT_TRUE(devices_.At(2).Values.empty());

  // Labels are indexed by row, not by device: row 4 belongs to the device at position 1.
  EXPECT_EQ(applied_[0], "Forno");
  EXPECT_EQ(applied_[4], "Linha 2");
  EXPECT_EQ(applied_[1], "");
}

TEST_F(NetworkApply, RowRules) {
  struct Case {
    NetworkRow row;
    int address;  // of the device created; 0: none created
    bool cleared;
  };
  const Case cases[] = {
      {{"0", "Tres", "Zero"}, 0, false},   // address "0": not configured, cells kept
      {{"", "Tres", "Vazio"}, 0, false},   // no address: not configured, cells kept
      {{"5", "", "Sem tipo"}, 0, true},    // no type: cleared
      {{"5", "Tres", ""}, 0, true},        // no label: cleared
      {{"7", "Tres", "Sete"}, 7, false},
      {{" 8 ", "Tres", "Oito"}, 8, false},  // blanks around the number
      {{"$1F", "Tres", "Hex"}, 31, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row.Address + "|" + c.row.Device + "|" + c.row.Label);
    NetworkTable table;
    AppliedLabels applied;
    DeviceList devices;
    table[10] = c.row;
    ASSERT_TRUE(ApplyNetworkTable(table, applied, devices, 1, 9600).ok);
    ASSERT_EQ(devices.Count(), c.address ? 1u : 0u);
    if (c.address) {
      EXPECT_EQ(devices.At(0).SlaveAddress, c.address);
    }
    // Skipped and cleared rows alike leave no applied label.
    EXPECT_EQ(applied[10], c.address ? c.row.Label : "");
    const NetworkRow expected = c.cleared ? NetworkRow{} : c.row;
    // An accepted row keeps its text as typed: " 8 " gives address 8 and stays " 8 " in the cell.
    EXPECT_EQ(table[10].Address, expected.Address);
    EXPECT_EQ(table[10].Device, expected.Device);
    EXPECT_EQ(table[10].Label, expected.Label);
  }
}

TEST_F(NetworkApply, ABadAddressStopsTheApplyAtItsRow) {
  // "00" is an error although "0" just marks a row as not configured; 256 and -1 are integers
  // outside the range of an address.
  for (const char* bad : {"abc", "256", "-1", "00", "3.5"}) {
    SCOPED_TRACE(bad);
    NetworkTable table;
    AppliedLabels applied;
    DeviceList devices;
    table[0] = {"1", "Tres", "Antes"};
    table[1] = {bad, "Tres", "Ruim"};
    table[2] = {"3", "Tres", "Depois"};
    applied[2] = "Depois (antigo)";
    const ApplyResult result = ApplyNetworkTable(table, applied, devices, 1, 9600);
    EXPECT_FALSE(result.ok);
    // The failed row counts from 1, so index 1 is reported as 2.
    EXPECT_EQ(result.failedRow, 2);
    EXPECT_NE(result.error.find(bad), std::string::npos) << result.error;
    // There is no rollback: the device of the row before the bad one stays.
    ASSERT_EQ(devices.Count(), 1u);
    EXPECT_EQ(devices.At(0).Name, "Antes");
    EXPECT_EQ(applied[1], "");
    EXPECT_EQ(applied[2], "Depois (antigo)");  // not reached
  }
}

TEST_F(NetworkApply, ApplyingTwiceUpdatesAndKeepsTheDevices) {
  table_[0] = {"1", "Tres", "Forno"};
  ASSERT_TRUE(Apply().ok);
  Device* forno = devices_.FindByName("Forno");
  ASSERT_NE(forno, nullptr);
  // Marks in the device's storage show later whether the apply updated it or built it anew.
  forno->Values[0][0] = 42;
  forno->UseCount = 2;

  table_[0].Address = "17";  // only the address changes
  ASSERT_TRUE(Apply(5, 19200).ok);
  ASSERT_EQ(devices_.Count(), 1u);
  EXPECT_EQ(devices_.FindByName("Forno"), forno);
  EXPECT_EQ(forno->SlaveAddress, 17);
  EXPECT_EQ(forno->PortNumber, 5);
  EXPECT_EQ(forno->BaudRate, 19200);
  EXPECT_EQ(forno->Values[0][0], 42);  // storage kept
  EXPECT_EQ(forno->UseCount, 2);

  table_[0].Label = "Forno 2";  // a changed label is another device; the old one stays
  ASSERT_TRUE(Apply().ok);
  EXPECT_EQ(devices_.Count(), 2u);
  EXPECT_EQ(applied_[0], "Forno 2");
}

TEST_F(NetworkApply, ATypeChangeRereadsTheDriver) {
  table_[0] = {"1", "Largo", "Forno"};
  ASSERT_TRUE(Apply().ok);
  Device* forno = devices_.FindByName("Forno");
  // This value must disappear: unlike a new address, a new type rebuilds the value storage.
  forno->Values[0][0] = 42;

  table_[0].Device = "Tres";
  ASSERT_TRUE(Apply().ok);
  EXPECT_EQ(forno->TypeName, "Tres");
  EXPECT_EQ(forno->AppliedType, "Tres");
  EXPECT_EQ(forno->ChannelCount, 3);
  ASSERT_EQ(forno->Values.size(), 3u);
  EXPECT_EQ(forno->Values[0][0], kNoValue);
  EXPECT_EQ(forno->ChannelNames[1], "Beta");
  EXPECT_EQ(forno->ChannelNames[3], "");  // the old type's names are gone

  // Created or re-read, the names are the same.
  DeviceList fresh;
  const Device& created = fresh.CreateFromEntry({"X", "Tres", "Tres", 1, 1, 9600});
  // Compares the whole array, so names left over past the third channel would show too.
  EXPECT_EQ(created.ChannelNames, forno->ChannelNames);

  // A type whose library gives no parameter texts: channels, but no names.
  table_[0].Device = "Bare";
  ASSERT_TRUE(Apply().ok);
  EXPECT_EQ(forno->ChannelCount, 3);
  EXPECT_EQ(forno->ChannelNames[0], "");
}

TEST_F(NetworkApply, TwoRowsWithOneLabelMakeOneDeviceUpdatedByTheLaterRow) {
  table_[0] = {"1", "Tres", "Forno"};
  table_[1] = {"2", "Tres", "Forno"};
  ASSERT_TRUE(Apply().ok);
  ASSERT_EQ(devices_.Count(), 1u);
  // The second row finds the device the first one made and overwrites its address 1 with 2.
  EXPECT_EQ(devices_.At(0).SlaveAddress, 2);
}

TEST_F(NetworkApply, FindByNameIsExactAndRemoveClosesTheGap) {
  table_[0] = {"1", "Tres", "Forno"};
  table_[1] = {"2", "Tres", "Estufa"};
  table_[2] = {"3", "Tres", "Caldeira"};
  ASSERT_TRUE(Apply().ok);
  EXPECT_EQ(devices_.FindByName("forno"), nullptr);
  EXPECT_EQ(devices_.FindByName("Forno "), nullptr);
  EXPECT_EQ(DeviceList().FindByName("Forno"), nullptr);

  EXPECT_TRUE(devices_.RemoveByName("Estufa"));
  EXPECT_FALSE(devices_.RemoveByName("Estufa"));
  ASSERT_EQ(devices_.Count(), 2u);
  // "Caldeira" moves from position 2 to 1, so positions don't survive a removal.
  EXPECT_EQ(devices_.At(1).Name, "Caldeira");

  const Device& forno = *devices_.FindByName("Forno");
  EXPECT_EQ(ChannelIndexByName(forno, "Gama"), 2);
  EXPECT_EQ(ChannelIndexByName(forno, "gama"), -1);
  // The unused entries of ChannelNames are empty, yet an empty name must not match one of them.
  EXPECT_EQ(ChannelIndexByName(forno, ""), -1);

  // "Estufa" is still an applied label here but its device is gone; the removal has to pass over
  // it.
  RemoveAppliedDevices(applied_, devices_);
  EXPECT_EQ(devices_.Count(), 0u);
  EXPECT_EQ(applied_[0], "");
}

TEST(TableInteger, ParsesAsTheTableConvertsAddresses) {
  struct Case {
    const char* text;
    std::optional<int64_t> value;
  };
  // The limit is that of 32 bits although the result has 64: 2147483647 passes and 2147483648
  // doesn't. Negative numbers do parse; refusing them as addresses is left to the apply.
  const Case cases[] = {
      {"12", 12},   {" 12 ", 12},  {"+7", 7},         {"-3", -3},         {"$ff", 255},
      {"0x10", 16}, {"", {}},      {"  ", {}},        {"1 2", {}},        {"12a", {}},
      {"$", {}},    {"--1", {}},   {"2147483647", 2147483647}, {"2147483648", {}}, {"99999999999999999999", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseTableInteger(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace ostrevia
