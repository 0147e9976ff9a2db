// The current-format history reader: header, pen records, samples, embedded headers, the year
// correction, short files and rejected headers; and the test that tells the two formats apart.
#include "history/history_reader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "base/ole_datetime.h"
#include "history/history_file.h"
#include "history/sample_arrays.h"
#include "support/history_fixture.h"
#include "support/history_reads.h"

namespace ostrevia {
namespace {

using fixture::FixturePen;
using fixture::HistoryFixture;
using fixture::OleDate;

using fixture::ReadCurrentBytes;
using Read = fixture::HistoryRead<HistoryFile>;

// Sets what decides how a sample is read: raw values are divided by ten to the power of decimals,
// so 15 with one decimal becomes 1.5. The other fields keep the defaults of FixturePen; a test
// that needs them sets them itself.
FixturePen PenWith(std::string tag, uint8_t decimals) {
  FixturePen pen;
  pen.tag = std::move(tag);
  pen.decimals = decimals;
  return pen;
}

// Copies the bytes instead of converting the number, so a NaN or an infinity can be planted in a
// file as the eight bytes of a time stamp.
uint64_t Bits(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  return bits;
}

// Each field gets a distinct value, so a field read from the wrong offset shows up as a wrong
// value. The pen is in slot 2, and a reader that ignored the slot position would fail at index 1.
TEST(CurrentHistoryReader, TakesTheHeaderAndPenRecordsIntoTheRecordAndTheFileObject) {
  FixturePen pen;
  pen.type = "Murlentrack";
  pen.label = "Forno 1";
  pen.parameter = "Canal 1";
  pen.tag = "Temp\xE9ra";  // "Tempéra"
  pen.unit = "\xBA" "C";    // "ºC"
  pen.decimals = 1;
  pen.inputType = 19;
  pen.lower = -200;
  pen.upper = 1500;
  pen.multiplier = 3;
  const auto bytes = HistoryFixture()
                         .Type("Murlentrack")
                         .Title("Medi\xE7\xE3o")
                         .Firmware(160)
                         .Serial("00120034")
                         .Interval(1, 2, 3, 450)
                         .Pen(2, pen)
                         .Bytes();
  const Read r = ReadCurrentBytes(bytes);
  ASSERT_EQ(r.result.outcome, HistoryReadResult::kRead);
  EXPECT_EQ(r.record.LastError, 0);
  EXPECT_EQ(r.record.DriverName, "Murlentrack");
  // The type text from the file lands in DriverName; TypeName must stay empty.
  EXPECT_EQ(r.record.TypeName, "");
  EXPECT_EQ(r.record.Title, "Medição");
  EXPECT_EQ(r.record.FirmwareVersion, 160);
  EXPECT_EQ(r.record.SerialNumber, "00120034");
  EXPECT_DOUBLE_EQ(r.record.Interval, EncodeTime(1, 2, 3, 450));
  EXPECT_EQ(r.record.ChannelCount, 20);
  EXPECT_EQ(r.record.Tag[1], "Tempéra");
  EXPECT_EQ(r.record.Unit[1], "ºC");
  EXPECT_EQ(r.record.Decimals[1], 1);
  EXPECT_EQ(r.record.InputType[1], 19);
  EXPECT_EQ(r.record.LowerLimit[1], -200);
  EXPECT_EQ(r.record.UpperLimit[1], 1500);
  EXPECT_EQ(r.record.Multiplier[1], 3);
  // Device label and parameter name are checked in the file object, while tag and unit must arrive
  // in both the file object and the record.
  EXPECT_EQ(r.file->DeviceLabels[1], "Forno 1");
  EXPECT_EQ(r.file->ParameterNames[1], "Canal 1");
  EXPECT_EQ(r.file->Tags[1], "Tempéra");
  EXPECT_EQ(r.file->Units[1], "ºC");
  EXPECT_TRUE(r.result.used[1]);
  // Slot 1 was given no pen, so its record must not count as used.
  EXPECT_FALSE(r.result.used[0]);
}

TEST(CurrentHistoryReader, OnlyAUsedByteOfExactlyOneMakesTheSlotUsed) {
  // 2 and 255 are there because a test for nonzero would accept them.
  for (uint8_t used : {0, 1, 2, 255}) {
    FixturePen pen = PenWith("T", 0);
    pen.used = used;
    const auto bytes = HistoryFixture().Pen(1, pen).Sample(OleDate(2004, 1, 1), {7}).Bytes();
    const Read r = ReadCurrentBytes(bytes);
    SCOPED_TRACE(static_cast<int>(used));
    EXPECT_EQ(r.result.used[0], used == 1);
    EXPECT_EQ(r.record.SampleCount[0], used == 1 ? 1u : 0u);
    // An unused slot must have no value array at all, although the sample in the file carries a 7
    // for it.
    EXPECT_EQ(HasValueArray(r.record, 0), used == 1);
    EXPECT_EQ(r.record.Tag[0], "T");  // the pen's description is taken either way
  }
}

TEST(CurrentHistoryReader, DecodesValuesAlarmsAndTimesOfTheUsedSlotsOnly) {
  const double t0 = OleDate(2003, 12, 31, 23, 59, 58);
  const double t1 = OleDate(2003, 12, 31, 23, 59, 59);
  // Slot 2 has raw values of 555 but no pen, so they must be dropped without shifting the values
  // of slot 3.
  const auto bytes = HistoryFixture()
                         .Pen(1, PenWith("A", 2))
                         .Pen(3, PenWith("C", 1))
                         .Sample(t0, {1234, 555, -5}, {1, 0, -1})
                         .Sample(t1, {-9999, 555, 32767}, {-9999, 0, 0})
                         .Bytes();
  const Read r = ReadCurrentBytes(bytes);
  ASSERT_EQ(r.result.outcome, HistoryReadResult::kRead);
  EXPECT_EQ(r.record.SampleCount[0], 2u);
  EXPECT_EQ(r.record.SampleCount[1], 0u);
  EXPECT_EQ(r.record.SampleCount[2], 2u);
  // The samples of an unused slot are skipped in the file, not stored as zeros.
  EXPECT_FALSE(HasValueArray(r.record, 1));
  EXPECT_TRUE(r.record.Times[1].empty() && r.record.Alarms[1].empty());
  EXPECT_EQ(r.record.Values[0], (std::vector<float>{12.34f, -9999.0f}));  // -9999 stays, whatever the decimals
  // With one decimal -5 becomes -0.5, and 32767, the largest 16-bit value, becomes 3276.7.
  EXPECT_EQ(r.record.Values[2], (std::vector<float>{-0.5f, 3276.7f}));
  // Alarm states are taken as they stand: the decimals apply to values alone, so 1 stays 1
  // although slot 1 has two decimals.
  EXPECT_EQ(r.record.Alarms[0], (std::vector<float>{1, -9999}));
  EXPECT_EQ(r.record.Alarms[2], (std::vector<float>{-1, 0}));
  EXPECT_EQ(r.record.Times[0], (std::vector<double>{t0, t1}));
  // Each used slot has its own array of times, filled with the same stamps.
  EXPECT_EQ(r.record.Times[2], r.record.Times[0]);
  EXPECT_EQ(r.record.FirstTime, t0);
  EXPECT_EQ(r.record.LastTime, t1);
}

TEST(CurrentHistoryReader, FileWithoutSamplesGivesUsedSlotsWithNoSamples) {
  const Read r = ReadCurrentBytes(HistoryFixture().Pen(1, PenWith("A", 0)).Pen(2, PenWith("B", 0)).Bytes());
  EXPECT_EQ(r.result.outcome, HistoryReadResult::kRead);
  // Used and holding samples are separate facts: a recording that was started but took no sample
  // still shows its pens.
  EXPECT_TRUE(r.result.used[0] && r.result.used[1]);
  EXPECT_EQ(r.record.SampleCount[0], 0u);
  // With no samples there is no first or last time, and both fields stay 0.
  EXPECT_EQ(r.record.FirstTime, 0);
  EXPECT_EQ(r.record.LastTime, 0);
}

TEST(CurrentHistoryReader, ShortFilesReadTheMissingBytesAsZeroWithoutMessage) {
  HistoryFixture fixture;
  fixture.Title("Linha").Pen(1, PenWith("A", 0)).Pen(2, PenWith("B", 0)).Sample(OleDate(2004, 1, 1), {1, 2});
  // Each case cuts this one file at another length. Complete, it has 2044 + 88 = 2132 bytes.
  const auto whole = fixture.Bytes();
  struct Case {
    size_t length;
    const char* title;
    bool slot1Used, slot2Used;
  };
  // The lengths follow the layout: an 84-byte header, then 98 bytes for each of 20 pens, which
  // makes 2044. At 37 bytes three letters of the title are left. At 84 + 98 + 50 the second pen is
  // cut, yet its used byte has already been read, so the slot counts.
  const Case cases[] = {
      {0, "", false, false},
      {37, "Lin", false, false},        // cut inside the title
      {84, "Linha", false, false},      // header only
      {84 + 98, "Linha", true, false},  // the first pen record only
      {84 + 98 + 50, "Linha", true, true},
      {2044, "Linha", true, true},
      {2044 + 87, "Linha", true, true},  // a sample cut short
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const Read r = ReadCurrentBytes(std::vector<uint8_t>(whole.begin(), whole.begin() + c.length));
    EXPECT_EQ(r.result.outcome, HistoryReadResult::kRead);
    // A short file is no error: the outcome is kRead with an empty message, unlike a damaged one.
    EXPECT_TRUE(r.result.message.empty());
    EXPECT_EQ(r.record.Title, c.title);
    EXPECT_EQ(r.result.used[0], c.slot1Used);
    EXPECT_EQ(r.result.used[1], c.slot2Used);
    // Even the longest case is one byte short of a whole sample, so no case may give one.
    EXPECT_EQ(r.record.SampleCount[0], 0u);
  }
}

TEST(CurrentHistoryReader, IgnoresATrailingPartShorterThanASample) {
  const auto bytes = HistoryFixture()
                         .Pen(1, PenWith("A", 0))
                         .Sample(OleDate(2004, 1, 1), {1})
                         .Raw(std::vector<uint8_t>(87, 0x41))
                         .Bytes();
  // The 87 extra bytes are one short of a sample. They must be dropped without being taken for a
  // stamp or changing the outcome.
  const Read r = ReadCurrentBytes(bytes);
  EXPECT_EQ(r.result.outcome, HistoryReadResult::kRead);
  EXPECT_EQ(r.record.SampleCount[0], 1u);
}

TEST(CurrentHistoryReader, RejectsAHeaderIntervalThatIsNoTimeOfDay) {
  struct Case {
    uint16_t h, m, s, ms;
    bool valid;
  };
  // Each invalid case puts one field just past its limit, and 23:59:59.999 has the four fields at
  // their limits. An interval of zero is accepted.
  const Case cases[] = {{24, 0, 0, 0, false}, {0, 60, 0, 0, false}, {0, 0, 60, 0, false},
                        {0, 0, 0, 1000, false}, {23, 59, 59, 999, true}, {0, 0, 0, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.h << ":" << c.m << ":" << c.s << "." << c.ms);
    const auto bytes =
        HistoryFixture().Interval(c.h, c.m, c.s, c.ms).Pen(1, PenWith("A", 0)).Sample(OleDate(2004, 1, 1), {1}).Bytes();
    const Read r = ReadCurrentBytes(bytes);
    if (c.valid) {
      EXPECT_EQ(r.result.outcome, HistoryReadResult::kRead);
      EXPECT_EQ(r.record.SampleCount[0], 1u);
    } else {
      EXPECT_EQ(r.result.outcome, HistoryReadResult::kRejected);
      EXPECT_EQ(r.result.message, "Formato de Histórico inválido");
      // A rejected file sets LastError to 1, while a damaged one leaves it at 0; this tells a
      // caller whether the record can be used.
      EXPECT_EQ(r.record.LastError, 1);
      EXPECT_EQ(r.record.SampleCount[0], 0u);
      // The file does hold a pen and a sample, but the header is judged first, and nothing after a
      // bad one may be stored.
      EXPECT_FALSE(HasValueArray(r.record, 0));
    }
  }
}

TEST(CurrentHistoryReader, SkipsEmbeddedHeaderBlocksByTheirUnreadableTimeStamps) {
  // The second recording's header starts with bytes that are no date: the block adds no sample.
  struct Case {
    const char* name;
    uint64_t bits;
  };
  // The three cases are numbers that cannot be turned into a day: no number, an infinity, and
  // 3.0e9, which is more than the largest signed 32-bit value, 2147483647.
  const Case cases[] = {
      {"NaN", Bits(std::numeric_limits<double>::quiet_NaN())},
      {"infinity", Bits(-std::numeric_limits<double>::infinity())},
      {"beyond 32-bit days", Bits(3.0e9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HistoryFixture fixture;
    fixture.Pen(1, PenWith("A", 0)).Sample(OleDate(2004, 1, 1), {1});
    auto bytes = fixture.Bytes();
    // A block of 2044 bytes whose first 8 are the odd time stamp, then one more sample.
    std::vector<uint8_t> block = fixture.Prefix();
    // Only the first 8 bytes change. They stand where the reader expects the next time stamp, and
    // that is what makes it take the block for a header.
    std::memcpy(block.data(), &c.bits, 8);
    bytes.insert(bytes.end(), block.begin(), block.end());
    // A fresh fixture starts with its own header, so the last 88 bytes are cut from it to get the
    // bare sample.
    const auto tail = HistoryFixture().Sample(OleDate(2004, 1, 2), {2}).Bytes();
    bytes.insert(bytes.end(), tail.end() - 88, tail.end());
    const Read r = ReadCurrentBytes(bytes);
    EXPECT_EQ(r.result.outcome, HistoryReadResult::kRead);
    // The block has to be skipped as a whole. 2044 is no multiple of 88 (23 samples make 2024,
    // with 20 bytes left over), so a reader stepping sample by sample would be out of line and
    // miss the 2.
    EXPECT_EQ(r.record.Values[0], (std::vector<float>{1, 2}));
    EXPECT_EQ(r.record.LastTime, OleDate(2004, 1, 2));
  }
}

TEST(CurrentHistoryReader, SkipsAnEmbeddedVersionTextHeaderWhole) {
  // A second recording's header begins with the version text, whose bytes as a time stamp are a tiny
  // positive number; its pen records hold zeros where time stamps would be. It is a header block: the
  // second recording's samples follow the first one's.
  const auto bytes = HistoryFixture()
                         .Pen(1, PenWith("A", 0))
                         .Sample(OleDate(2004, 1, 1), {1})
                         .EmbeddedHeader()
                         .Sample(OleDate(2004, 1, 2), {2})
                         .Bytes();
  const Read r = ReadCurrentBytes(bytes);
  EXPECT_EQ(r.result.outcome, HistoryReadResult::kRead) << r.result.message;
  // The two recordings become one series in slot 1, with no sample from the header between them.
  EXPECT_EQ(r.record.Values[0], (std::vector<float>{1, 2}));
  EXPECT_EQ(r.record.LastTime, OleDate(2004, 1, 2));
}

TEST(CurrentHistoryReader, CorrectsAYearThatFellBack) {
  const double a = OleDate(2003, 12, 30, 23, 59, 58);
  const double b = OleDate(2003, 12, 31, 23, 59, 59);
  // This stamp is earlier than the one before it but in the same year, so it must stay as it is:
  // the correction looks at the year, not at time running backwards.
  const double backInYear = OleDate(2004, 1, 3, 8, 0, 0);
  const auto bytes = HistoryFixture()
                         .Pen(1, PenWith("A", 0))
                         .Pen(2, PenWith("B", 0))
                         .Sample(a, {1})
                         .Sample(b, {2})
                         .Sample(OleDate(1904, 1, 1), {3})                // the year counter fell back
                         .Sample(OleDate(1904, 1, 5, 10, 0, 0, 700), {4})  // against the corrected stamp
                         .Sample(backInYear, {5})                         // back within 2004: left alone
                         .Bytes();
  const Read r = ReadCurrentBytes(bytes);
  ASSERT_EQ(r.result.outcome, HistoryReadResult::kRead);
  // The 01/01/1904 stamp follows 31/12/2003; January comes before December, so it moves on to
  // 2004. The next, 05/01/1904, is compared with the corrected 01/01/2004 and takes that same
  // year. Its 700 milliseconds are lost, because a corrected stamp is rebuilt in whole seconds.
  const std::vector<double> expected = {a, b, OleDate(2004, 1, 1), OleDate(2004, 1, 5, 10, 0, 0), backInYear};
  ASSERT_EQ(r.record.Times[0].size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    // A corrected stamp is computed anew and may differ from the expected one in its last bits;
    // 1e-9 of a day is less than a tenth of a millisecond.
    EXPECT_NEAR(r.record.Times[0][i], expected[i], 1e-9);
    EXPECT_EQ(r.record.Times[1][i], r.record.Times[0][i]);
  }
  // A stamp at midnight prints as a date without a time.
  EXPECT_EQ(DateTimeToText(r.record.Times[0][2]), "01/01/2004");
  EXPECT_EQ(DateTimeToText(r.record.Times[0][3]), "05/01/2004 10:00:00");
  EXPECT_EQ(DecodeDateTime(r.record.Times[0][3]).millisecond, 0);
  // LastTime is the time of the last sample in the file, not the latest time: 03/01/2004 here,
  // although 05/01/2004 comes before it.
  EXPECT_EQ(r.record.LastTime, backInYear);
}

// Traces the rule through two falls. June 1904 after December 2003 is an earlier month, so it
// becomes 2004; December 1904 after June 2004 is a later month and stays in 2004; January 1904
// after December 2004 becomes 2005. March 1905 then takes 2005 from the corrected stamp before it,
// not from the year on disk.
TEST(CurrentHistoryReader, CorrectsAYearThatFallsBackTwiceInOneFile) {
  // A year counter that rolled over twice: each time against the stamp before it, as corrected.
  const std::vector<std::pair<double, double>> stamps = {  // on disk, then as read
      {OleDate(2003, 12, 31, 23, 0, 0), OleDate(2003, 12, 31, 23, 0, 0)},
      {OleDate(1904, 6, 1), OleDate(2004, 6, 1)},             // the first fall: the year of the stamp before
      {OleDate(1904, 12, 31, 12, 0, 0), OleDate(2004, 12, 31, 12, 0, 0)},
      {OleDate(1904, 1, 2), OleDate(2005, 1, 2)},             // the second: a month before, the next year
      {OleDate(1905, 3, 1), OleDate(2005, 3, 1)},             // still behind: moved to 2005 again
      {OleDate(2005, 3, 2), OleDate(2005, 3, 2)},
  };
  // The same stamps go through both readers, since each format must get the same correction.
  for (auto format : {HistoryFixture::kCurrent, HistoryFixture::kLegacy}) {
    SCOPED_TRACE(format == HistoryFixture::kCurrent ? "current" : "legacy");
    HistoryFixture file(format);
    file.Pen(1, PenWith("A", 0));
    for (size_t i = 0; i < stamps.size(); ++i) file.Sample(stamps[i].first, {static_cast<int16_t>(i)});
    const auto bytes = file.Bytes();
    Device record;
    HistoryReadResult result;
    // The two helpers return different types, so each branch moves its record and result into
    // common variables, and the checks below are written once.
    if (format == HistoryFixture::kCurrent) {
      auto read = ReadCurrentBytes(bytes);
      record = std::move(read.record), result = read.result;
    } else {
      auto read = fixture::ReadLegacyBytes(bytes);
      record = std::move(read.record), result = read.result;
    }
    ASSERT_EQ(result.outcome, HistoryReadResult::kRead) << result.message;
    // Asserted, not just expected, because the loop below indexes the array by the number of
    // stamps.
    ASSERT_EQ(record.Times[0].size(), stamps.size());
    for (size_t i = 0; i < stamps.size(); ++i) {
      EXPECT_NEAR(record.Times[0][i], stamps[i].second, 1e-9) << i << ": " << DateTimeToText(record.Times[0][i]);
    }
  }
}

TEST(CurrentHistoryReader, KeepsTheSamplesBeforeACorrectionToADayThatDoesNotExist) {
  // 29/02/1904 after 15/01/2003 would move to 29/02/2003, which does not exist.
  const auto bytes = HistoryFixture()
                         .Pen(1, PenWith("A", 0))
                         .Sample(OleDate(2003, 1, 10), {1})
                         .Sample(OleDate(2003, 1, 15), {2})
                         .Sample(OleDate(1904, 2, 29, 12, 0, 0), {3})
                         .Sample(OleDate(2003, 3, 1), {4})
                         .Bytes();
  const Read r = ReadCurrentBytes(bytes);
  EXPECT_EQ(r.result.outcome, HistoryReadResult::kDamaged);
  EXPECT_EQ(r.record.LastError, 0);
  // Samples are numbered from 0, so 2 is the third one, and its first byte is at 2044 + 2 * 88 =
  // 2220.
  EXPECT_EQ(r.result.damagedSample, 2u);
  EXPECT_EQ(r.result.damagedOffset, 2044u + 2 * 88);
  // The message names the date the correction would have produced, not the 1904 date in the file.
  EXPECT_NE(r.result.message.find("29/02/2003 12:00:00"), std::string::npos) << r.result.message;
  // The fourth sample has a good date but comes after the damaged one, so it is dropped as well.
  EXPECT_EQ(r.record.SampleCount[0], 2u);
  EXPECT_EQ(r.record.Values[0], (std::vector<float>{1, 2}));
  EXPECT_EQ(r.record.LastTime, OleDate(2003, 1, 15));
}

// A tail of zeros (a file preallocated and cut off by a crash) is no run of samples dated 30/12/1899:
// the first time stamp of exactly 0 ends the record as damaged, in both formats, whatever follows it.
TEST(HistoryReader, ATimeStampOfZeroEndsTheRecordAsDamaged) {
  const double a = OleDate(2003, 12, 31, 23, 0, 0);
  const double fellBack = OleDate(1904, 1, 2);  // corrected to 02/01/2004 before the zeros
  struct Case {
    const char* name;
    HistoryFixture::Format format;
    std::vector<double> times;  // the samples before the zeros
    bool zeroTail;              // zeros to the end; else one sample stamped 0 with a value, then more
  };
  // The cases cover a damage after two samples, after one and before the first, with zeros to the
  // end or with good samples behind the zero stamp.
  const Case cases[] = {
      {"current, a zero tail", HistoryFixture::kCurrent, {a, fellBack}, true},
      {"legacy, a zero tail", HistoryFixture::kLegacy, {a, fellBack}, true},
      {"current, zeros from the first sample", HistoryFixture::kCurrent, {}, true},
      {"legacy, a zero time between samples", HistoryFixture::kLegacy, {a}, false},
      {"current, a zero time between samples", HistoryFixture::kCurrent, {a}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HistoryFixture file(c.format);
    file.Pen(1, PenWith("A", 1)).Pen(3, PenWith("C", 0));
    // Slot 3 holds 7 in the good samples, while the samples from the zero stamp on hold 55, 56 or
    // zeros. A value other than 7 therefore shows that reading went too far.
    for (size_t i = 0; i < c.times.size(); ++i) file.Sample(c.times[i], {static_cast<int16_t>(10 + i), 0, 7});
    if (c.zeroTail) {
      // Five whole samples of zeros, so that the end comes from the zero stamp and not from a cut
      // sample. SampleSize depends on the format.
      file.Raw(std::vector<uint8_t>(5 * file.SampleSize(), 0));
    } else {
      // The sample with stamp 0 carries real values, so the stamp alone decides. The good one
      // after it must not be reached either.
      file.Sample(0.0, {55, 0, 55}).Sample(OleDate(2004, 1, 3), {56, 0, 56});
    }
    const auto bytes = file.Bytes();
    HistoryReadResult result;
    Device record;
    if (c.format == HistoryFixture::kCurrent) {
      auto read = ReadCurrentBytes(bytes);
      record = std::move(read.record), result = read.result;
    } else {
      auto read = fixture::ReadLegacyBytes(bytes);
      record = std::move(read.record), result = read.result;
    }
    // The number of samples kept is also the index of the damaged one, because they count from 0.
    const auto kept = static_cast<uint32_t>(c.times.size());
    EXPECT_EQ(result.outcome, HistoryReadResult::kDamaged);
    EXPECT_EQ(record.LastError, 0);
    EXPECT_EQ(result.damagedSample, kept);
    // For two good samples in the current format this is 2044 + 2 * 88 = 2220, and the message
    // must give the same number.
    EXPECT_EQ(result.damagedOffset, file.PrefixSize() + kept * file.SampleSize());
    const std::string start = "Arquivo histórico danificado: a aquisição " + std::to_string(kept) + " (byte " +
                              std::to_string(result.damagedOffset) + ")";
    // The message is compared up to the byte number alone; what follows is left open.
    EXPECT_EQ(result.message.substr(0, start.size()), start) << result.message;
    EXPECT_EQ(record.SampleCount[0], kept);
    EXPECT_EQ(record.SampleCount[2], kept);
    ASSERT_EQ(record.Times[0].size(), kept);
    ASSERT_EQ(record.Values[2].size(), kept);
    // One case has no good sample and another has one, so the elements are looked at only where
    // they exist.
    if (kept >= 1) {
      EXPECT_EQ(record.Times[0][0], a);
    }
    if (kept >= 2) {
      EXPECT_NEAR(record.Times[0][1], OleDate(2004, 1, 2), 1e-9);  // the year correction still applies
      EXPECT_NEAR(record.LastTime, OleDate(2004, 1, 2), 1e-9);
    }
    for (float v : record.Values[2]) EXPECT_EQ(v, 7.0f);
  }
}

TEST(CorrectYear, MovesToTheYearOfThePreviousStampOrTheNext) {
  struct Case {
    // t is the stamp as found and p the one before it, already corrected. An empty result means
    // that the day does not exist in the year chosen.
    double t, p;
    std::optional<double> expected;
  };
  // Only month and day are compared, not the hour: 31/12 at 8:00 after 31/12 at 9:00 stays in the
  // year of p and so remains an hour before it. The leap day depends on p too: after 01/01/2003 it
  // would fall in 2003 and has no date, after 01/03/2003 it moves on to 2004 and has one.
  const Case cases[] = {
      // month before p's: the next year
      {OleDate(1904, 1, 1), OleDate(2003, 12, 31), OleDate(2004, 1, 1)},
      // same month, earlier day: the next year
      {OleDate(1904, 12, 5), OleDate(2003, 12, 31), OleDate(2004, 12, 5)},
      // same month and day, or later: p's year
      {OleDate(1903, 12, 31, 8), OleDate(2003, 12, 31, 9), OleDate(2003, 12, 31, 8)},
      {OleDate(1903, 12, 31), OleDate(2003, 6, 1), OleDate(2003, 12, 31)},
      // a year that did not fall back is left alone, even when the time went back
      {OleDate(2003, 1, 1), OleDate(2003, 6, 1), OleDate(2003, 1, 1)},
      // 29 February only in leap years
      {OleDate(1904, 2, 29), OleDate(2003, 1, 1), std::nullopt},
      {OleDate(1904, 2, 29), OleDate(2004, 1, 1), OleDate(2004, 2, 29)},
      {OleDate(1904, 2, 29), OleDate(2003, 3, 1), OleDate(2004, 2, 29)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(DateTimeToText(c.t) + " after " + DateTimeToText(c.p));
    const auto got = CorrectYear(c.t, c.p);
    // Comparing the presence first means the expected value is not read when a date appears where
    // none should.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      EXPECT_NEAR(*got, *c.expected, 1e-9);
    }
  }
}

TEST(HistoryFormatTest, TellsTheCurrentFormatByItsVersionText) {
  struct Case {
    std::string first;
    bool legacy;
  };
  // The test takes the nine bytes up to the space after the dash and ignores the version number,
  // so 9.99 counts as current too. In UTF-8 the ã takes two bytes, so that text no longer matches.
  const Case cases[] = {
      {"Vers\xE3o - 1.60", false},
      {"Vers\xE3o - 9.99", false},
      {"Vers\xE3o - ", false},
      {"Vers\xE3o -", true},                // 8 bytes only
      {"Versao - 1.60", true},
      {"Vers\xC3\xA3o - 1.60", true},       // the text in UTF-8 is not the current format
      {"Murlentrack", true},
      {"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    // The length is passed with the bytes, so a text shorter than nine bytes, or an empty one,
    // must be answered as legacy without reading past its end.
    EXPECT_EQ(IsLegacyHistory(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(c.first.data()),
                                                       c.first.size())),
              c.legacy);
  }
  fixture::ScratchFolder folder;
  HistoryFixture().WriteTo(folder.File("current.hst"));
  HistoryFixture(HistoryFixture::kLegacy).WriteTo(folder.File("legacy.hst"));
  EXPECT_FALSE(IsLegacyHistoryFile(folder.File("current.hst")));
  EXPECT_TRUE(IsLegacyHistoryFile(folder.File("legacy.hst")));
  // A file that cannot be opened counts as legacy. The answer therefore does not show that the
  // file exists; the reader called next reports that.
  EXPECT_TRUE(IsLegacyHistoryFile(folder.File("missing.hst")));
}

TEST(ReadHistoryFile, ReadsAFileOfEitherKindAndRejectsOneThatCannotBeOpened) {
  fixture::ScratchFolder folder;
  // The pen is in slot 4 with one decimal, so three zeros come before its raw 15, which reads as
  // 1.5.
  HistoryFixture().Pen(4, PenWith("D", 1)).Sample(OleDate(2010, 5, 6, 7, 8, 9), {0, 0, 0, 15}).WriteTo(
      folder.File("a.hst"));
  HistoryReadResult result;
  auto record = ReadHistoryFile(folder.File("a.hst"), HistoryKind::Current, &result);
  EXPECT_EQ(result.outcome, HistoryReadResult::kRead);
  EXPECT_EQ(record->ChannelCount, 20);
  EXPECT_EQ(record->Values[3], (std::vector<float>{1.5f}));
  EXPECT_EQ(record->FirstTime, OleDate(2010, 5, 6, 7, 8, 9));

  // A file that cannot be opened: the message, then the system's reason on a second line; a file that
  // opens but is no history has the message alone.
  fixture::WriteText(folder.File("damaged.hst"), std::string(100, '\xFF'));
  struct Case {
    std::string name;
    HistoryKind kind;
    std::string message;
  };
  // a.hst/inner.hst treats the file written above as a folder, which gives a different system
  // reason from that of a missing file. Most causes are tried with one kind of reader, the missing
  // file and the FIFO with both.
  const Case cases[] = {
      {"missing.hst", HistoryKind::Current, "Formato de Histórico inválido\nNo such file or directory"},
      {"missing.hst", HistoryKind::Legacy, "Formato de Histórico inválido\nNo such file or directory"},
      {"a.hst/inner.hst", HistoryKind::Current, "Formato de Histórico inválido\nNot a directory"},
      {"damaged.hst", HistoryKind::Legacy, "Formato de Histórico inválido"},
      // What is given is no regular file: why, not a left-over reason of another call.
      {"fifo", HistoryKind::Current, "Formato de Histórico inválido\nnão é um arquivo comum (é um FIFO)"},
      {"fifo", HistoryKind::Legacy, "Formato de Histórico inválido\nnão é um arquivo comum (é um FIFO)"},
      {"folder", HistoryKind::Current, "Formato de Histórico inválido\nnão é um arquivo comum (é uma pasta)"},
      {"/dev/zero", HistoryKind::Legacy, "Formato de Histórico inválido\nnão é um arquivo comum (é um dispositivo)"},
  };
  // No process writes to the FIFO, so a reader that opened it in the usual way would wait without
  // end.
  ASSERT_EQ(::mkfifo(folder.File("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(folder.File("folder").c_str(), 0700), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A name that starts with a slash is used as it stands; the others are placed in the scratch
    // folder. The result object is reused, so each read must replace the message of the one
    // before.
    record = ReadHistoryFile(c.name[0] == '/' ? c.name : folder.File(c.name), c.kind, &result);
    EXPECT_EQ(result.outcome, HistoryReadResult::kRejected);
    EXPECT_EQ(result.message, c.message);
    // A rejected read still returns a record, which can be examined: LastError is 1 and the list
    // of value arrays is empty.
    EXPECT_EQ(record->LastError, 1);
    EXPECT_EQ(record->Values.size(), 0u);
  }
}


// A history file grown to 4 GiB by truncate (a sparse file: its tail a hole of zeros) ends at its first
// time stamp of zero, and its arrays are sized for the samples before the hole, not for the 48 million
// that its length would hold: with 200 MB of memory to spare it still reads, in both formats.
class SparseHistory : public ::testing::Test {
 protected:
  // The memory source is a setting for the whole process. Restoring it here and not at the end of
  // the test body makes sure it happens even when an ASSERT leaves the body early, so later tests
  // see the real memory again.
  void TearDown() override { UseMemInfoFile("/proc/meminfo"); }
};

TEST_F(SparseHistory, ReadsUpToTheHoleAndNoFurther) {
  fixture::ScratchFolder folder;
  // 200000 kB are far too little for arrays sized by file length. In the current format 4 GiB hold
  // about 48.8 million samples; with 8 bytes for the time and 4 each for value and alarm, three
  // pens would need some 2.3 GB.
  fixture::WriteText(folder.File("meminfo"), "MemTotal: 1000000 kB\nMemAvailable: 200000 kB\n");
  UseMemInfoFile(folder.File("meminfo"));
  // The shift is done in off_t because 4 << 30 does not fit a 32-bit int.
  constexpr off_t kLength = off_t{4} << 30;
  for (auto format : {HistoryFixture::kCurrent, HistoryFixture::kLegacy}) {
    SCOPED_TRACE(format == HistoryFixture::kCurrent ? "current" : "legacy");
    HistoryFixture file(format);
    file.Pen(1, PenWith("A", 0)).Pen(2, PenWith("B", 0)).Pen(3, PenWith("C", 0));
    // Slot 1 counts 0, 1, 2, so the order of the samples can be checked, and no stamp is zero
    // before the hole.
    for (int i = 0; i < 3; ++i) file.Sample(OleDate(2020, 5, 1, 8, 0, i), {static_cast<int16_t>(i), 1, 2});
    const std::string name = folder.File(format == HistoryFixture::kCurrent ? "current.hst" : "legacy.hst");
    file.WriteTo(name);
    // Growing a file this way adds bytes that read as zero but normally take no disk space, so the
    // 4 GiB are cheap to make.
    ASSERT_EQ(::truncate(name.c_str(), kLength), 0);
    HistoryReadResult result;
    auto record = ReadHistoryFile(name, format == HistoryFixture::kCurrent ? HistoryKind::Current : HistoryKind::Legacy,
                                  &result);
    // The hole makes the record damaged, not rejected. A rejection would mean that the reader had
    // asked for memory by the length of the file.
    ASSERT_EQ(result.outcome, HistoryReadResult::kDamaged) << result.message;
    EXPECT_EQ(result.damagedSample, 3u);
    EXPECT_EQ(result.damagedOffset, file.PrefixSize() + 3 * file.SampleSize());
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(record->SampleCount[k], 3u);
      // The arrays must have exactly the three samples read before the hole, with no leftover
      // entries from a larger estimate.
      EXPECT_EQ(record->Values[k].size(), 3u);
      EXPECT_EQ(record->Times[k].size(), 3u);
    }
    EXPECT_EQ(record->Values[0], (std::vector<float>{0, 1, 2}));
    EXPECT_EQ(record->LastTime, OleDate(2020, 5, 1, 8, 0, 2));
  }
}

}  // namespace
}  // namespace ostrevia
