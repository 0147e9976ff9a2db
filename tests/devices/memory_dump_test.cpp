// The memory dump's reading against a simulated logger on a pseudo-terminal: the calibration area word by
// word with code 112, the memory in blocks with code 114, as the simulator saw the requests; the words
// kept, the poll paused and restored, the link opened on demand and closed again; a damaged block, a
// cancel and a link that cannot be opened end the reading with what it holds; the text file's lines.
#include <gtest/gtest.h>

#include <sstream>

#include "devices/memory_dump.h"
#include "link/serial_link.h"
#include "logger_device.h"
#include "simulator.h"

namespace ostrevia {
namespace {

TEST(MemoryDumpPlan, BlocksOfAtMost2048WordsTheLastHoldingTheRest) {
  struct Case {
    uint32_t words;
    std::vector<DumpBlock> blocks;
  };
  // The edges are a count of 0, which gives no block at all rather than an empty one, and an exact
  // multiple, which must not add an empty block at the end. One word more, 2049, opens a second
  // block starting at word 2048 with a count of 1.
  const Case cases[] = {
      {0, {}},
      {1, {{0, 1}}},
      {2048, {{0, 2048}}},
      {2049, {{0, 2048}, {2048, 1}}},
      {5000, {{0, 2048}, {2048, 2048}, {4096, 904}}},
  };
  for (const Case& c : cases) EXPECT_EQ(PlanDumpBlocks(c.words), c.blocks) << c.words;
}

// Runs the dump against a simulated logger at address 7. Each test starts with the link closed and
// the poll flag on, so a test that wants an open link or a stopped poll sets that itself before
// reading.
class DumpLine : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    sim_ = sim::Simulator::Start({{7, "Murlentrack"}}, {}, &error);
    ASSERT_TRUE(sim_) << error;
    sim_->With<sim::LoggerDevice>(7, [&](sim::LoggerDevice& d) {
      // Neighbouring words differ by 3 (word 5 holds 0xC00F), so a skipped, repeated or shifted
      // calibration read shows up in the comparison. The logger's own memory is copied as the
      // reference for the words read back.
      for (uint16_t i = 0; i < kDumpCalibrationWords; ++i) d.Calibration()[i] = static_cast<uint16_t>(0xC000 + i * 3);
      memory_ = d.Memory();
    });
    // A link left open would be used as it is, and the opener passed in Read() would never run.
    DDM_CloseDriver();
    Link().line.Timeout = 40;
  }
  void TearDown() override { DDM_CloseDriver(); }

  DumpResult Read(uint32_t words, DumpControl& control) {
    // The opener count and the request log are cleared together, so the checks after a read cover
    // that read alone. Faults set on the simulated logger beforehand stay in force.
    opened_ = 0;
    sim_->ClearServedRequests();
    return ReadLoggerDump({7, "Estufa", words}, control, &poll_, [this] {
      ++opened_;
      return Link().OpenDriverPath(sim_->SlavePath(), 19200);
    });
  }

  std::unique_ptr<sim::Simulator> sim_;
  std::vector<uint16_t> memory_;
  std::atomic<bool> poll_{true};
  int opened_ = 0;
};

TEST_F(DumpLine, ReadsTheCalibrationAreaThenTheMemoryInBlocks) {
  // The comparison below takes the first 5000 words of memory_, and a shorter memory would put its
  // end iterator out of range.
  ASSERT_GE(memory_.size(), 5000u);
  DumpControl control;
  const DumpResult result = Read(5000, control);
  EXPECT_EQ(result.Stage, DumpStage::Done);
  EXPECT_EQ(result.Status, 0);
  EXPECT_EQ(control.percent, 100);

  std::vector<sim::ServedRequest> expected;
  // The last field is the block length for code 114; the single-word code 112 requests are logged
  // with 0 there.
  for (uint32_t reg = 0; reg < kDumpCalibrationWords; ++reg) expected.push_back({7, 112, reg, 0});
  expected.push_back({7, 114, 0, 2048});
  expected.push_back({7, 114, 2048, 2048});
  expected.push_back({7, 114, 4096, 904});
  EXPECT_EQ(sim_->ServedRequests(), expected);

  ASSERT_EQ(result.Calibration.size(), kDumpCalibrationWords);
  for (uint16_t i = 0; i < kDumpCalibrationWords; ++i) EXPECT_EQ(result.Calibration[i], 0xC000 + i * 3) << i;
  EXPECT_EQ(result.Memory, std::vector<uint16_t>(memory_.begin(), memory_.begin() + 5000));
  // The poll runs again as before; the link opened for the dump is closed again.
  EXPECT_TRUE(poll_);
  EXPECT_EQ(opened_, 1);
  EXPECT_FALSE(DDM_IfDriverExist());
}

TEST_F(DumpLine, AnOpenLinkIsUsedAndLeftOpen) {
  ASSERT_TRUE(Link().OpenDriverPath(sim_->SlavePath(), 19200));
  DumpControl control;
  // With 0 memory words the calibration area is still read and the dump still counts as done.
  const DumpResult result = Read(0, control);
  EXPECT_EQ(result.Stage, DumpStage::Done);
  EXPECT_EQ(opened_, 0);
  EXPECT_TRUE(DDM_IfDriverExist());
  EXPECT_EQ(sim_->ServedRequests().size(), kDumpCalibrationWords);
  EXPECT_TRUE(result.Memory.empty());
}

TEST_F(DumpLine, ADamagedBlockEndsTheReadingWithTheWordsBeforeIt) {
  // Word 2058 lies in the second block (2048 to 4095), so the first block succeeds and the second
  // fails as a whole.
  sim_->With<sim::LoggerDevice>(7, [](sim::LoggerDevice& d) { d.FailMemoryReadsAt(2048 + 10); });
  DumpControl control;
  const DumpResult result = Read(6000, control);
  EXPECT_EQ(result.Stage, DumpStage::Memory);
  // The logger refuses the block with its standard exception reply: status 5, after three attempts.
  EXPECT_EQ(result.Status, 5);
  EXPECT_EQ(result.Memory, std::vector<uint16_t>(memory_.begin(), memory_.begin() + 2048));
  const std::vector<sim::ServedRequest> served = sim_->ServedRequests();
  // One good block, then three attempts at the second. The third block, 1904 words from 4096, is
  // not requested after the failure.
  ASSERT_EQ(served.size(), kDumpCalibrationWords + 1u + 3u);
  for (size_t i = served.size() - 3; i < served.size(); ++i) EXPECT_EQ(served[i], (sim::ServedRequest{7, 114, 2048, 2048}));
  // The text names the first word of the refused block, 2048, not the damaged word 2058.
  EXPECT_NE(DumpOutcomeText(result, {}).find("Código 5 na palavra 2048 da memória"), std::string::npos)
      << DumpOutcomeText(result, {});
  EXPECT_TRUE(poll_);
  EXPECT_FALSE(DDM_IfDriverExist());
}

TEST_F(DumpLine, ACancelStopsBeforeTheNextRead) {
  DumpControl control;
  // Set before the reading starts, so not even the first calibration word is requested.
  control.cancel = true;
  const DumpResult result = Read(4096, control);
  EXPECT_TRUE(result.Cancelled);
  EXPECT_TRUE(result.Calibration.empty());
  EXPECT_TRUE(sim_->ServedRequests().empty());
  EXPECT_FALSE(DDM_IfDriverExist());
}

TEST_F(DumpLine, ALinkThatCannotOpenReadsNothing) {
  DumpControl control;
  // Starting from false shows that the flag gets its earlier value back instead of simply being
  // switched on.
  poll_ = false;
  const DumpResult result = ReadLoggerDump({7, "Estufa", 10}, control, &poll_, [] { return false; });
  EXPECT_EQ(result.Stage, DumpStage::Link);
  // The opener returns only false, yet the result must still carry a text for the failure.
  EXPECT_FALSE(result.LinkError.empty());
  EXPECT_FALSE(poll_);
  EXPECT_TRUE(sim_->ServedRequests().empty());
}

TEST(MemoryDumpFile, OneLinePerWordCalibrationFirst) {
  DumpResult result;
  result.Calibration = {0x0000, 0xABCD};
  result.Memory = {0x8888, 7};
  result.Stage = DumpStage::Done;
  const std::string text = DumpFileText({3, "Estufa", 2}, result, "02/06/2025 08:00:00");
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Two heading lines, the column titles and one line for each of the four words.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "Dump de memória do Murlentrack \"Estufa\", endereço 3, lido em 02/06/2025 08:00:00");
  EXPECT_EQ(lines[2], "Área\tEndereço\tHex\tDecimal");
  EXPECT_EQ(lines[3], "Calibração\t0\t0x0000\t0");
  EXPECT_EQ(lines[4], "Calibração\t1\t0xABCD\t43981");
  // Addresses start again at 0 in the memory area, so the area name is needed to tell the two
  // words 0 apart.
  EXPECT_EQ(lines[5], "Memória\t0\t0x8888\t34952");
  EXPECT_EQ(lines[6], "Memória\t1\t0x0007\t7");
}

}  // namespace
}  // namespace ostrevia
