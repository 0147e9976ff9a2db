// The legacy history format: its reader, its writer byte for byte, and round trips through both.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>

#include "history/history_file.h"
#include "history/history_format.h"
#include "history/history_reader.h"
#include "history/legacy_writer.h"
#include "support/history_fixture.h"
#include "support/history_reads.h"

namespace ostrevia {
namespace {

using fixture::FixturePen;
using fixture::HistoryFixture;
using fixture::OleDate;

using fixture::ReadLegacyBytes;
using Read = fixture::HistoryRead<LegacyHistoryFile>;

FixturePen PenWith(std::string tag, std::string unit, uint8_t decimals) {
  FixturePen pen;
  pen.tag = std::move(tag);
  pen.unit = std::move(unit);
  pen.decimals = decimals;
  return pen;
}

TEST(LegacyHistoryReader, ReadsSixteenSlotsWithoutAlarmStates) {
  // The file holds the tag in Latin-1, where E3 is "ã"; the reader is expected to hand it over as
  // UTF-8.
  FixturePen pen = PenWith("Press\xE3o", "bar", 2);
  pen.label = "Caldeira";
  pen.inputType = 21;
  pen.lower = -100;
  pen.upper = 900;
  pen.multiplier = 2;
  const double t0 = OleDate(2001, 2, 3, 4, 5, 6);
  const auto bytes = HistoryFixture(HistoryFixture::kLegacy)
                         .Type("Murlentrack")
                         .Title("Caldeira 2")
                         .Firmware(152)
                         .Serial("00070011")
                         .Interval(0, 1, 30, 0)
                         .Pen(1, pen)
                         .Pen(16, PenWith("Last", "", 0))
                         .Sample(t0, {1234, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 77})
                         .Sample(t0 + 1.0 / 1440, {-9999, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -3})
                         .Bytes();
  const Read r = ReadLegacyBytes(bytes);
  ASSERT_EQ(r.result.outcome, HistoryReadResult::kRead);
  EXPECT_EQ(r.record.ChannelCount, 16);
  EXPECT_EQ(r.record.DriverName, "Murlentrack");
  EXPECT_EQ(r.record.Title, "Caldeira 2");
  EXPECT_EQ(r.record.FirmwareVersion, 152);
  EXPECT_EQ(r.record.SerialNumber, "00070011");
  // The header's 0 h 1 min 30 s become 90 seconds as a fraction of a day, the unit that the time
  // stamps use too.
  EXPECT_DOUBLE_EQ(r.record.Interval, 90.0 / 86400);
  EXPECT_EQ(r.record.Tag[0], "Pressão");
  EXPECT_EQ(r.file->DeviceLabels[0], "Caldeira");
  EXPECT_EQ(r.record.InputType[0], 21);
  EXPECT_EQ(r.record.LowerLimit[0], -100);
  EXPECT_EQ(r.record.UpperLimit[0], 900);
  EXPECT_EQ(r.record.Multiplier[0], 2);
  // Raw 1234 with two decimals is 12.34; the multiplier of 2 is read but does not scale the value.
  // The marker -9999 is passed on as it is, not as -99.99.
  EXPECT_EQ(r.record.Values[0], (std::vector<float>{12.34f, -9999.0f}));
  EXPECT_EQ(r.record.Values[15], (std::vector<float>{77, -3}));
  // Slot 2 has raw zeros in both samples but no pen, so it gets no samples at all. The record's
  // arrays count slots from 0, the fixture's pens from 1.
  EXPECT_EQ(r.record.SampleCount[1], 0u);
  EXPECT_TRUE(r.record.Alarms[0].empty());
  EXPECT_FALSE(HasAlarmAt(r.record, 0, 0));
  EXPECT_EQ(r.record.FirstTime, t0);
  EXPECT_EQ(r.record.LastTime, t0 + 1.0 / 1440);
}

TEST(LegacyHistoryReader, HandlesShortFilesBadIntervalsAndEmbeddedHeadersAsTheCurrentReader) {
  HistoryFixture base(HistoryFixture::kLegacy);
  base.Pen(1, PenWith("A", "", 0));
  {
    // A file that ends before its first sample is a valid, empty history: the pen is marked as
    // used and has no samples.
    const Read r = ReadLegacyBytes(base.Bytes());  // header and pen records only
    EXPECT_EQ(r.result.outcome, HistoryReadResult::kRead);
    EXPECT_TRUE(r.result.used[0]);
    EXPECT_EQ(r.record.SampleCount[0], 0u);
  }
  {
    // The builder calls change the fixture they are made on, so each case works on a copy of base.
    HistoryFixture bad = base;
    // Hour 25 is no time of day, so the header is refused although a good sample follows it.
    const Read r = ReadLegacyBytes(bad.Interval(25, 0, 0, 0).Sample(OleDate(2001, 1, 1), {1}).Bytes());
    EXPECT_EQ(r.result.outcome, HistoryReadResult::kRejected);
    EXPECT_EQ(r.result.message, "Formato de Histórico inválido");
    EXPECT_EQ(r.record.LastError, 1);
  }
  {
    // An embedded legacy header (1638 bytes) whose first bytes are no date, a cut sample at the end.
    HistoryFixture two = base;
    two.Title("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF");  // no version text: the title bytes meet the time stamp
    // Eight FF bytes read as a double are a NaN, which cannot pass for a time stamp.
    two.Type("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF");
    const auto bytes = two.Sample(OleDate(2001, 1, 1), {1})
                           .EmbeddedHeader()
                           .Sample(OleDate(2001, 1, 2), {2})
                           .Raw(std::vector<uint8_t>(71, 1))
                           .Bytes();
    const Read r = ReadLegacyBytes(bytes);
    EXPECT_EQ(r.result.outcome, HistoryReadResult::kRead);
    // The embedded header adds no sample, and the 71 bytes at the end, one short of a 72-byte
    // legacy sample, are dropped without turning the result into damage.
    EXPECT_EQ(r.record.Values[0], (std::vector<float>{1, 2}));
  }
}

TEST(LegacyHistoryReader, RejectsAMonitoringSetUpReadAsHistory) {
  // A .mon file's text bytes give header interval fields that form no time of day.
  const std::string text = "[Comunicacao]\r\nPorta=1\r\nBaud=9600\r\nTimeout=150\r\nParidade=0\r\n[Janela1]\r\n";
  // The text is 71 bytes long, one more than the 70-byte legacy header, so it is the field values
  // that fail here, not a file too short to hold them.
  const Read r = ReadLegacyBytes(std::vector<uint8_t>(text.begin(), text.end()));
  EXPECT_EQ(r.result.outcome, HistoryReadResult::kRejected);
  EXPECT_EQ(r.record.LastError, 1);
}

TEST(LegacyRawValue, ScalesTruncatesAndKeepsSixteenBits) {
  struct Case {
    float value;
    uint8_t decimals;
    int16_t raw;
  };
  // The scaled value is cut towards zero, so 0.7 with no decimals gives 0. A count beyond sixteen
  // bits, such as 40.11 with three decimals (40110), gives -9999, and -9999 itself is not scaled.
  // 99.99f lies slightly below 99.99: its exact product with 100 is about 9998.9998, yet the count
  // must be 9999.
  const Case cases[] = {
      {12.34f, 2, 1234},  {-12.34f, 2, -1234}, {-9999.0f, 2, -9999}, {-9999.0f, 0, -9999},
      {0.7f, 0, 0},       {-0.7f, 0, 0},       {3276.7f, 1, 32767},  {40000.0f, 0, -9999},
      {-3276.8f, 1, -32768}, {40.11f, 3, -9999},    {-32769.0f, 0, -9999}, {3e9f, 0, -9999},
      {1.5f, 3, 1500},    {0.001f, 3, 1},      {99.99f, 2, 9999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " with " << int(c.decimals) << " decimals");
    EXPECT_EQ(LegacyRawValue(c.value, c.decimals), c.raw);
  }
}

TEST(LegacyRawValue, WritesEveryValueThatARawCountReadsBackAsAsThatCount) {
  for (int decimals = 0; decimals <= 3; ++decimals) {
    int lost = 0;
    // The counter is an int because an int16_t could not pass 32767 to end the loop.
    for (int raw = -32768; raw <= 32767; ++raw) {
      // The reader takes this count as the no-value marker and does not scale it, so it has no
      // scaled value to convert back.
      if (raw == -9999) continue;
      const float value = static_cast<float>(raw / std::pow(10.0, decimals));
      // Mismatches are counted and checked once per number of decimals, which avoids up to 65535
      // separate failure messages.
      lost += LegacyRawValue(value, static_cast<uint8_t>(decimals)) != raw;
    }
    EXPECT_EQ(lost, 0) << decimals << " decimals";
  }
}

// A record as the collection or a reader leaves it: slot k has counts[k] samples.
Device RecordWith(std::vector<uint32_t> counts) {
  Device record;
  // Callers list just the leading slots; the remaining ones are padded with a count of 0.
  counts.resize(kDeviceChannels);
  AllocateStorage(record, counts);
  for (int k = 0; k < kDeviceChannels; ++k) {
    for (uint32_t i = 0; i < counts[k]; ++i) {
      // Slot and position can be told from the value: slot 5 (k = 4) has 42 as its third sample.
      // Samples are one minute apart.
      record.Values[k][i] = static_cast<float>(k * 10 + i);
      record.Times[k][i] = OleDate(2005, 3, 1) + i / 1440.0;
      record.Alarms[k][i] = 0;
    }
  }
  return record;
}

TEST(LegacyHistoryWriter, WritesHeaderPenRecordsAndSamplesByteForByte) {
  Device record = RecordWith({2, 0, 1});
  record.TypeName = "Murlentrack";
  // The expected header carries TypeName, so a writer that took this name instead would fail the
  // byte comparison.
  record.DriverName = "not written";
  record.Title = "Estufa";
  record.FirmwareVersion = 160;
  record.SerialNumber = "00010002";
  record.Interval = (2 * 3600 + 3 * 60 + 4) / 86400.0 + 0.5 / 86400;  // 02:03:04.500
  record.Tag[0] = "Umidade";
  record.Unit[0] = "%";
  record.Decimals[0] = 1;
  record.InputType[0] = 20;
  record.LowerLimit[0] = -5;
  record.UpperLimit[0] = 1000;
  record.Multiplier[0] = 1;
  record.Tag[1] = "unused";  // a slot without samples writes no tag
  record.Tag[2] = "Vaz\xC3\xA3o";  // "Vazão"
  record.Decimals[2] = 0;
  record.Multiplier[2] = 2;
  // The replacement values must keep the lengths given to RecordWith, two for slot 1 and one for
  // slot 3, because the counts and times were set up for those.
  record.Values[0] = {12.3f, -9999.0f};
  record.Values[2] = {-7};

  fixture::ScratchFolder folder;
  const std::string name = folder.File("saved.hst");
  std::string error;
  ASSERT_TRUE(WriteLegacyHistoryFile(name, record, &error)) << error;

  FixturePen used1;
  used1.type = "Murlentrack";
  used1.tag = "Umidade";
  used1.unit = "%";
  used1.decimals = 1;
  used1.inputType = 20;
  used1.lower = -5;
  used1.upper = 1000;
  used1.multiplier = 1;
  // A slot without samples still gets a pen record, marked unused but carrying the type text.
  FixturePen unused;
  unused.used = 0;
  unused.type = "Murlentrack";
  FixturePen used3;
  used3.type = "Murlentrack";
  // The two UTF-8 bytes C3 A3 of the record's tag become the single Latin-1 byte E3 in the file.
  used3.tag = "Vaz\xE3o";
  used3.multiplier = 2;
  HistoryFixture expected(HistoryFixture::kLegacy);
  expected.Type("Murlentrack").Title("Estufa").Firmware(160).Serial("00010002").Interval(2, 3, 4, 500);
  expected.Pen(1, used1).Pen(2, unused).Pen(3, used3);
  // The file has a fixed table of 16 pen records, so the slots beyond those in the record are
  // written as unused.
  for (int k = 4; k <= 16; ++k) expected.Pen(k, unused);
  // Time stamps of the driving slot (1); slot 3 has one value only and writes 0 at sample 1.
  expected.Sample(OleDate(2005, 3, 1), {123, 0, -7});
  // The no-value marker is written as it is, although this pen has one decimal.
  expected.Sample(OleDate(2005, 3, 1) + 1 / 1440.0, {-9999, 0, 0});
  EXPECT_EQ(fixture::ByteDifference(fixture::ReadBytes(name), expected.Bytes()), "");
}

// A value whose count the file cannot hold (a 32-bit counter, 40.11 with three decimals) is written
// as no value, never wrapped; the writer names each pen that had one, with the time of its first.
TEST(LegacyHistoryWriter, WritesValuesTheFileCannotHoldAsNoValueAndNamesTheirPens) {
  Device record = RecordWith({3, 3, 3});
  record.Tag[0] = "CNT";
  record.Decimals[1] = 3;
  // Cut to sixteen bits, 100097 would turn into -30975 and 70000 into 4464, both of which look
  // like real readings.
  record.Values[0] = {100097, 5, 70000};
  // With three decimals, 40.11 needs the count 40110 and does not fit, while 32.767 gives 32767,
  // the largest that does.
  record.Values[1] = {1.5f, 40.11f, 32.767f};
  // Both ends of the sixteen-bit range fit, and -9999 already means no value, so this slot must
  // not be reported.
  record.Values[2] = {-32768, 32767, -9999};
  fixture::ScratchFolder folder;
  const std::string name = folder.File("contadores.hst");
  std::string error;
  std::vector<history::CountOverflow> overflows;
  ASSERT_TRUE(WriteLegacyHistoryFile(name, record, &error, &overflows)) << error;
  const auto back = ReadHistoryFile(name, HistoryKind::Legacy);
  ASSERT_EQ(back->LastError, 0);
  EXPECT_EQ(back->Values[0], (std::vector<float>{-9999, 5, -9999}));
  EXPECT_EQ(back->Values[1], (std::vector<float>{1.5f, -9999, 32.767f}));
  EXPECT_EQ(back->Values[2], (std::vector<float>{-32768, 32767, -9999}));
  // Three values were lost, but there is one entry for each pen: slot 1 lost two and is listed
  // once, with the time of the first.
  ASSERT_EQ(overflows.size(), 2u);
  EXPECT_EQ(overflows[0].Slot, 0);
  EXPECT_EQ(overflows[0].Pen, "CNT");
  EXPECT_EQ(overflows[0].FirstTime, record.Times[0][0]);
  EXPECT_EQ(overflows[1].Slot, 1);
  EXPECT_EQ(overflows[1].FirstTime, record.Times[0][1]);
  EXPECT_EQ(history::CountOverflowMessage(name, overflows[0]),
            "Valores fora do que o arquivo histórico \"" + name +
                "\" comporta: pena 1 (CNT) desde 01/03/2005 00:00:00; foram gravados sem valor.");
  // Slots count from 0 and the message counts pens from 1. Without a tag, the parentheses are left
  // out.
  EXPECT_EQ(history::CountOverflowMessage(name, overflows[1]),
            "Valores fora do que o arquivo histórico \"" + name +
                "\" comporta: pena 2 desde 01/03/2005 00:01:00; foram gravados sem valor.");
}

TEST(LegacyHistoryWriter, DrivesTheSamplesByTheSlotWithTheMostSamples) {
  // Slots 2 and 5 tie with three samples: the lower-numbered one gives the time stamps.
  Device record = RecordWith({1, 3, 0, 0, 3});
  // Slot 5 gets times of its own, so the check on the times read back shows which of the tied
  // slots gave them.
  record.Times[4] = {1, 2, 3};
  fixture::ScratchFolder folder;
  ASSERT_TRUE(WriteLegacyHistoryFile(folder.File("a.hst"), record));
  const auto back = ReadHistoryFile(folder.File("a.hst"), HistoryKind::Legacy);
  ASSERT_EQ(back->SampleCount[1], 3u);
  EXPECT_EQ(back->Times[1], record.Times[1]);
  EXPECT_EQ(back->Values[0], (std::vector<float>{0, 0, 0}));  // value 0 of slot 1 is 0.0, then raw 0
  // The other slots are matched to the time stamps by position, so slot 5 keeps its values and
  // loses its own times.
  EXPECT_EQ(back->Values[4], (std::vector<float>{40, 41, 42}));
  EXPECT_EQ(back->SampleCount[2], 0u);
}

TEST(LegacyHistoryWriter, SavesACurrentRecordWithSlotsOneToSixteenAndWithoutAlarms) {
  HistoryFixture current;
  current.Type("Vextrano").Title("Linha 3");
  for (int k = 1; k <= 20; ++k) {
    // Decimals cycle through 1, 2 and 0, so the values have to survive scaling in both directions.
    FixturePen pen = PenWith("P" + std::to_string(k), "u" + std::to_string(k), k % 3);
    pen.type = "Vextrano";
    pen.label = "Dispositivo";
    pen.parameter = "Entrada";
    current.Pen(k, pen);
  }
  current.Sample(OleDate(2020, 1, 1), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
                 {1, -1, 0, -9999});
  fixture::ScratchFolder folder;
  current.WriteTo(folder.File("current.hst"));
  const auto record = ReadHistoryFile(folder.File("current.hst"), HistoryKind::Current);
  ASSERT_TRUE(WriteLegacyHistoryFile(folder.File("saved.hst"), *record));

  EXPECT_TRUE(IsLegacyHistoryFile(folder.File("saved.hst")));
  // The file is opened by hand here, not through ReadHistoryFile, because the device labels are
  // checked on the file object.
  LegacyHistoryFileSource source;
  source.FileName = folder.File("saved.hst");
  auto file = LegacyHistoryFile::Create(source, kOpenRead, nullptr);
  Device saved;
  const HistoryReadResult result = ReadLegacyHistory(*file, saved);
  ASSERT_EQ(result.outcome, HistoryReadResult::kRead);
  EXPECT_EQ(saved.ChannelCount, 16);
  EXPECT_EQ(saved.DriverName, "Vextrano");  // the device type text of the file read is kept
  EXPECT_EQ(saved.Title, "Linha 3");
  for (int k = 0; k < 16; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(saved.Values[k], record->Values[k]);
    EXPECT_EQ(saved.Tag[k], "P" + std::to_string(k + 1));
    EXPECT_EQ(file->DeviceLabels[k], "");
    EXPECT_TRUE(saved.Alarms[k].empty());
  }
  // A 70-byte header, 16 pen records of 98 bytes and one sample of 72 bytes; pens 17 to 20 leave
  // no trace in the size.
  EXPECT_EQ(fixture::ReadBytes(folder.File("saved.hst")).size(), 70u + 16 * 98 + 72);
}

TEST(LegacyHistoryWriter, RoundTripsALegacyFileByteForByte) {
  // What the writer itself writes: empty type text, labels and parameter names, zero reserved bytes.
  HistoryFixture legacy(HistoryFixture::kLegacy);
  legacy.Title("Forno").Firmware(5).Serial("12345678").Interval(0, 0, 5, 0);
  FixturePen unused;
  unused.used = 0;
  // The unused pens are set first; slots 1 and 7 are then set again, so this loop must come before
  // them.
  for (int k = 1; k <= 16; ++k) legacy.Pen(k, unused);
  // The literal is split because C is a hexadecimal digit and would otherwise be read as part of
  // the \xBA escape.
  legacy.Pen(1, PenWith("T1", "\xBA" "C", 1)).Pen(7, PenWith("Tag 7", "mA", 3));
  // Five samples, five seconds apart, cross midnight into 29 February of a leap year. Slot 1 runs
  // from -300 to 144; slot 7 starts at 32767 and has no value in the third sample.
  for (int i = 0; i < 5; ++i) {
    legacy.Sample(OleDate(2004, 2, 28, 23, 59, 55) + i * 5 / 86400.0,
                  {static_cast<int16_t>(i * 111 - 300), 0, 0, 0, 0, 0, static_cast<int16_t>(i == 2 ? -9999 : 32767 - i)});
  }
  fixture::ScratchFolder folder;
  legacy.WriteTo(folder.File("original.hst"));
  const auto record = ReadHistoryFile(folder.File("original.hst"), HistoryKind::Legacy);
  ASSERT_EQ(record->LastError, 0);
  ASSERT_TRUE(WriteLegacyHistoryFile(folder.File("copy.hst"), *record));
  EXPECT_EQ(fixture::ByteDifference(fixture::ReadBytes(folder.File("copy.hst")), legacy.Bytes()), "");
}

TEST(LegacyHistoryWriter, ReplacesAnExistingFileOnlyWithACompleteOne) {
  fixture::ScratchFolder folder;
  const std::string name = folder.File("dados.hst");
  fixture::WriteBytes(name, {1, 2, 3});
  Device record = RecordWith({4});
  ASSERT_TRUE(WriteLegacyHistoryFile(name, record));
  // 70 + 16 * 98 + 4 * 72 = 1926 bytes: the three old bytes have been replaced, not added to.
  EXPECT_EQ(fixture::ReadBytes(name).size(), 70u + 16 * 98 + 4 * 72);

  // A folder that does not exist: a message naming the file asked for, and nothing left behind.
  std::string error;
  EXPECT_FALSE(WriteLegacyHistoryFile(folder.File("missing/dados.hst"), record, &error));
  EXPECT_NE(error.find(folder.File("missing/dados.hst") + "\""), std::string::npos) << error;
  // The message must give the name that the caller asked for, not that of a temporary file.
  EXPECT_EQ(error.find(".tmp-"), std::string::npos) << error;

  // The target is a folder: the write fails and the old contents stay where they were.
  const std::string inUse = folder.File("busy.hst");
  ASSERT_EQ(::mkdir(inUse.c_str(), 0755), 0);
  // The file inside makes the folder non-empty and shows afterwards that its contents were left
  // alone.
  fixture::WriteBytes(inUse + "/keep", {9});
  EXPECT_FALSE(WriteLegacyHistoryFile(inUse, record, &error));
  EXPECT_EQ(fixture::ReadBytes(inUse + "/keep"), (std::vector<uint8_t>{9}));
  // Counted after one successful write and two failed ones, so it covers the clean-up on both
  // paths.
  int leftovers = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    leftovers += entry.path().string().find(".tmp-") != std::string::npos;
  }
  EXPECT_EQ(leftovers, 0);
}

}  // namespace
}  // namespace ostrevia
