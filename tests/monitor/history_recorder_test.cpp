// The recorder's records: header, pen records and sample contents; file growth; continuing a file;
// records that cannot be written; the recorder step over the list.
#include "monitor/history_recorder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/ole_datetime.h"
#include "devices/device_list.h"
#include "history/history_reader.h"
#include "monitor/pen_rules.h"
#include "support/history_fixture.h"

namespace ostrevia {
namespace {

constexpr double kNoon = 46386.5;  // 30/12/2026 12:00:00

// A network device with named channels, its newest readings given as raw counts.
Device& AddDevice(DeviceList& list, const std::string& name, const std::string& type,
                  const std::vector<std::string>& channels, const std::vector<float>& raws) {
  Device& d = list.CreateFromEntry({name, type, type, 1, 0, 0});
  d.ChannelCount = static_cast<uint8_t>(channels.size());
  std::vector<uint32_t> counts(channels.size(), 1);
  AllocateStorage(d, counts);
  for (size_t c = 0; c < channels.size(); ++c) {
    d.ChannelNames[c] = channels[c];
    d.Values[c][0] = raws[c];
  }
  return d;
}

class Recorder : public ::testing::Test {
 protected:
  HistoryFileSource Source(const std::string& file, uint16_t rate = 5) {
    HistoryFileSource s;
    for (int k = 0; k < 16; ++k) s.DeviceLabels[k] = "Nenhum";
    s.FileName = folder.File(file);
    s.RateSeconds = rate;
    return s;
  }
  void Pen(HistoryFileSource& s, int slot, const std::string& device, const std::string& parameter,
           const std::string& tag = "T", const std::string& unit = "U") {
    s.DeviceLabels[slot] = device;
    s.ParameterNames[slot] = parameter;
    s.Tags[slot] = tag;
    s.Units[slot] = unit;
  }
  std::unique_ptr<HistoryFile> Make(const HistoryFileSource& s, int mode = kOpenNew) {
    std::string error;
    auto r = HistoryFile::Create(s, mode, &lines, &error, &recorders);
    EXPECT_TRUE(r) << error;
    if (r) r->SetAlarmSettings(pens.data());
    return r;
  }

  fixture::ScratchFolder folder;
  DeviceList devices;
  RecorderList recorders;
  TConstantLines lines;
  std::array<TPenSettings, 8> pens{};
};

TEST_F(Recorder, TheFirstRecordWritesTheHeaderAndThePenRecords) {
  Device& oven = AddDevice(devices, "Forno", "K740", {"Temperatura", "Setpoint"}, {253, 300});
  oven.Title = "Linha 2";
  AddDevice(devices, "Modulo", "Vextrano", {"Entrada Analógica 1"}, {1234});
  HistoryFileSource s = Source("a.hst", 3725);
  Pen(s, 1, "Forno", "Temperatura", "Temp", "°C");
  Pen(s, 3, "Modulo", "Entrada Analógica 1");
  pens[1].Decimals = 1;
  pens[3].Decimals = 2;
  auto r = Make(s);
  ASSERT_TRUE(WriteRecord(*r, devices, kNoon + 0.4 / 86400).Written);

  const std::vector<uint8_t> bytes = fixture::ReadBytes(s.FileName);
  ASSERT_EQ(bytes.size(), 2044u + 88u);
  const history::HeaderFields h = history::DecodeHeaderFields(bytes.data() + 14);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 13), "Vers\xE3o - 1.60");
  EXPECT_EQ(h.TypeText, "K740");  // the lowest-numbered slot with a device
  EXPECT_EQ(h.Title, "Linha 2");
  EXPECT_EQ(h.Hours, 1);
  EXPECT_EQ(h.Minutes, 2);
  EXPECT_EQ(h.Seconds, 5);
  EXPECT_EQ(h.Milliseconds, 0);
  const history::PenRecord p2 = history::DecodePenRecord(bytes.data() + 84 + 98);
  EXPECT_EQ(p2.Used, 1);
  EXPECT_EQ(p2.TypeText, "K740");
  EXPECT_EQ(p2.DeviceLabel, "Forno");
  EXPECT_EQ(p2.ParameterName, "Temperatura");
  EXPECT_EQ(p2.Tag, "Temp");
  EXPECT_EQ(p2.Unit, "°C");
  EXPECT_EQ(p2.Decimals, 1);
  const history::PenRecord p1 = history::DecodePenRecord(bytes.data() + 84);
  EXPECT_EQ(p1.Used, 0);  // "Nenhum"
  EXPECT_EQ(p1.TypeText, "");
  EXPECT_EQ(p1.DeviceLabel, "");

  // The sample's time is cut to whole seconds; values are raw counts.
  const uint8_t* sample = bytes.data() + 2044;
  EXPECT_DOUBLE_EQ(history::GetF64(sample), kNoon);
  EXPECT_EQ(history::GetI16(sample + 8), -9999);       // slot 1: no device
  EXPECT_EQ(history::GetI16(sample + 12), 253);        // slot 2
  EXPECT_EQ(history::GetI16(sample + 20), 1234);       // slot 4

  // Read back: the reader scales by the recorded decimals.
  auto record = ReadHistoryFile(s.FileName, HistoryKind::Current);
  ASSERT_EQ(record->LastError, 0);
  EXPECT_FLOAT_EQ(record->Values[1][0], 25.3f);
  EXPECT_FLOAT_EQ(record->Values[3][0], 12.34f);
}

struct SampleCase {
  std::string name;
  std::vector<float> raws;  // the device's channels "A", "B"
  std::string parameter;
  int decimals;
  TPenSettings settings;
  int16_t value, alarm;
  bool outOfRange = false;  // a reading whose count the file cannot hold
};

TEST_F(Recorder, SampleValuesAndAlarmStatesFollowTheReadingsAndLimits) {
  TPenSettings lowAt0;
  lowAt0.LoEnabled = true;
  TPenSettings hiAt80;
  hiAt80.HiEnabled = true;
  hiAt80.HiLimit = 80;
  TPenSettings limitsOff;
  limitsOff.LoLimit = 10;
  limitsOff.HiLimit = 20;
  TPenSettings hiNegative;  // the Lo alarm off with its limit above the reading hides nothing
  hiNegative.HiEnabled = true;
  hiNegative.HiLimit = -5;
  const std::vector<SampleCase> cases = {
      {"the invalid marker with the low alarm on", {-9999, 0}, "A", 2, lowAt0, -9999, -1},
      {"above Hi", {8100, 0}, "A", 2, hiAt80, 8100, 1},
      {"at Hi: no alarm", {8000, 0}, "A", 2, hiAt80, 8000, 0},
      {"at Lo: no alarm", {0, 0}, "A", 2, lowAt0, 0, 0},
      {"just below Lo", {-1, 0}, "A", 2, lowAt0, -1, -1},
      {"beyond limits that are off", {5, 0}, "A", 0, limitsOff, 5, 0},
      {"a negative Hi limit with the Lo alarm off", {-3, 0}, "A", 0, hiNegative, -3, 1},
      {"the second channel, truncated toward zero", {0, -12.9f}, "B", 0, TPenSettings{}, -12, 0},
      {"a parameter the device does not have", {1, 2}, "C", 0, lowAt0, -9999, -9999},
      // The counts at the ends of what a file holds are written as they are.
      {"the highest count", {32767.9f, 0}, "A", 0, TPenSettings{}, 32767, 0},
      {"the lowest count", {-32768, 0}, "A", 0, TPenSettings{}, -32768, 0},
      // A count beyond them is written as no value, never as another number; the alarm state is the
      // real reading's.
      {"a counter past the 16-bit range", {100097, 0}, "A", 0, hiAt80, -9999, 1, true},
      {"40.11 with 3 decimals", {40110, 0}, "A", 3, TPenSettings{}, -9999, 0, true},
      {"one count above the range", {32768, 0}, "A", 0, TPenSettings{}, -9999, 0, true},
      {"one count below the range", {-32769, 0}, "A", 0, lowAt0, -9999, -1, true},
      {"a counter above 2^31", {3e9f, 0}, "A", 0, TPenSettings{}, -9999, 0, true},
      {"a counter below -2^31", {-3e9f, 0}, "A", 0, TPenSettings{}, -9999, 0, true},
  };
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceList list;
    AddDevice(list, "D", "X", {"A", "B"}, c.raws);
    HistoryFileSource s = Source("s.hst");
    Pen(s, 0, "D", c.parameter);
    pens[0] = c.settings;
    pens[0].Decimals = static_cast<int8_t>(c.decimals);
    auto r = Make(s);
    const SlotSample got = RecorderSlotSample(*r, 0, list.FindByName("D"), lines.Lines());
    EXPECT_EQ(got.Value, c.value);
    EXPECT_EQ(got.Alarm, c.alarm);
    EXPECT_EQ(got.OutOfRange, c.outOfRange);
  }
}

// A counter past what a file holds: its samples are no value (the reader shows "????", never a wrapped
// number), and the user is told once per pen and file, with the pen and the time of the first one.
TEST_F(Recorder, ReadingsTheFileCannotHoldAreNoValueAndSaidOncePerPen) {
  Device& counters = AddDevice(devices, "QC", "Vextrano_QC", {"Contador 1", "Contador 2"}, {100097, 5});
  HistoryFileSource s = Source("qc.hst");
  Pen(s, 0, "QC", "Contador 1", "CNT1");
  Pen(s, 2, "QC", "Contador 2", "");
  auto r = Make(s);
  std::vector<std::string> said;
  RecordingStatus status([&](const std::string& text) { said.push_back(text); });
  const double t0 = kNoon + 7 / 86400.0;
  status.Report(s.FileName, WriteRecord(*r, devices, t0));
  status.Report(s.FileName, WriteRecord(*r, devices, t0 + 1 / 86400.0));
  counters.Values[1][0] = 70000;  // the second pen goes past the range later
  status.Report(s.FileName, WriteRecord(*r, devices, t0 + 2 / 86400.0));
  status.Report(s.FileName, WriteRecord(*r, devices, t0 + 3 / 86400.0));
  counters.Values[0][0] = 1234;  // back in range: written as it is
  status.Report(s.FileName, WriteRecord(*r, devices, t0 + 4 / 86400.0));

  EXPECT_EQ(said, (std::vector<std::string>{
                      "Valores fora do que o arquivo histórico \"" + s.FileName +
                          "\" comporta: pena 1 (CNT1) desde 30/12/2026 12:00:07; foram gravados sem valor.",
                      "Valores fora do que o arquivo histórico \"" + s.FileName +
                          "\" comporta: pena 3 (Contador 2) desde 30/12/2026 12:00:09; foram gravados sem valor.",
                  }));
  auto record = ReadHistoryFile(s.FileName, HistoryKind::Current);
  ASSERT_EQ(record->LastError, 0);
  EXPECT_EQ(record->Values[0], (std::vector<float>{-9999, -9999, -9999, -9999, 1234}));
  EXPECT_EQ(record->Values[2], (std::vector<float>{5, 5, -9999, -9999, -9999}));
}

TEST_F(Recorder, SlotsNineAndTenRecordTheConstantLines) {
  lines.ApplyPenSetup(true, {TConstantLines::Fields{"Alta", "TA", "C", 25}, TConstantLines::Fields{"", "", "", 0}});
  auto r = Make(Source("c.hst"));
  const auto now = lines.Lines();
  const history::PenRecord first = RecorderPenRecord(*r, 8, nullptr, now);
  EXPECT_EQ(first.Used, 1);
  EXPECT_EQ(first.TypeText, "Const.");
  EXPECT_EQ(first.ParameterName, "Const.");
  EXPECT_EQ(first.DeviceLabel, "Alta");
  EXPECT_EQ(first.Tag, "TA");
  EXPECT_EQ(first.Unit, "C");
  const SlotSample s9 = RecorderSlotSample(*r, 8, nullptr, now);
  EXPECT_EQ(s9.Value, 25);
  EXPECT_EQ(s9.Alarm, -9999);
  EXPECT_EQ(RecorderPenRecord(*r, 9, nullptr, now).Used, 0);
  EXPECT_EQ(RecorderSlotSample(*r, 9, nullptr, now).Value, -9999);
  // Slots beyond the constant lines record nothing.
  EXPECT_EQ(RecorderPenRecord(*r, 10, nullptr, now).TypeText, "");
  EXPECT_EQ(RecorderSlotSample(*r, 10, nullptr, now).Value, -9999);
}

TEST_F(Recorder, NewFilesGrowByTheHeaderOnceThenBySamplesAndContinuedFilesKeepTheirHeader) {
  AddDevice(devices, "D", "X", {"A"}, {7});
  HistoryFileSource s = Source("g.hst");
  Pen(s, 0, "D", "A");
  auto fresh = Make(s);
  struct stat st;
  ASSERT_EQ(::stat(s.FileName.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);  // created empty at once
  for (int n = 1; n <= 3; ++n) {
    ASSERT_TRUE(WriteRecord(*fresh, devices, kNoon + n / 86400.0).Written);
    EXPECT_EQ(fixture::ReadBytes(s.FileName).size(), 2044u + 88u * n);
  }
  fresh.reset();
  const std::vector<uint8_t> before = fixture::ReadBytes(s.FileName);

  HistoryFileSource other = s;
  other.Tags[0] = "Outro";  // a continued file keeps its own header
  ASSERT_EQ(PrepareContinuedFile(s.FileName, nullptr), ContinuedFile::kReady);
  auto continued = Make(other, kOpenAppend);
  devices.FindByName("D")->Values[0][0] = 8;
  ASSERT_TRUE(WriteRecord(*continued, devices, kNoon + 10 / 86400.0).Written);
  const std::vector<uint8_t> after = fixture::ReadBytes(s.FileName);
  ASSERT_EQ(after.size(), before.size() + 88);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));

  auto record = ReadHistoryFile(s.FileName, HistoryKind::Current);
  ASSERT_EQ(record->SampleCount[0], 4u);
  EXPECT_FLOAT_EQ(record->Values[0][3], 8);
  EXPECT_EQ(record->Tag[0], "T");
}

TEST_F(Recorder, ARecordCutShortAtTheEndIsCutOffBeforeContinuing) {
  fixture::HistoryFixture f;
  // A record whose time stamp is no date starts a block of 2044 bytes, as the reader walks the file.
  f.Pen(1, {1, "X", "D", "A", "T", "U"}).Sample(kNoon, {1}).SampleBits(0x7FF8000000000000, {})
      .Raw(std::vector<uint8_t>(2044 - 88, 0)).Sample(kNoon + 2 / 86400.0, {3}).Raw({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  const std::string name = folder.File("cut.hst");
  f.WriteTo(name);
  const size_t whole = f.Bytes().size() - 10;
  ASSERT_EQ(whole, 2044u + 88u + 2044u + 88u);
  ASSERT_EQ(PrepareContinuedFile(name, nullptr), ContinuedFile::kReady);
  EXPECT_EQ(fixture::ReadBytes(name).size(), whole);
  ASSERT_EQ(PrepareContinuedFile(name, nullptr), ContinuedFile::kReady);  // a whole file is left alone
  EXPECT_EQ(fixture::ReadBytes(name).size(), whole);

  // Not a history file of the current format: refused, and left as it was.
  const std::string legacy = folder.File("legacy.hst");
  fixture::HistoryFixture(fixture::HistoryFixture::kLegacy).Sample(kNoon, {1}).WriteTo(legacy);
  const auto legacyBytes = fixture::ReadBytes(legacy);
  std::string error;
  EXPECT_EQ(PrepareContinuedFile(legacy, &error), ContinuedFile::kRefused);
  EXPECT_NE(error.find("legacy.hst"), std::string::npos) << error;
  EXPECT_EQ(fixture::ReadBytes(legacy), legacyBytes);
  EXPECT_EQ(PrepareContinuedFile(folder.File("none.hst"), &error), ContinuedFile::kRefused);
  fixture::WriteBytes(folder.File("empty.hst"), {});
  EXPECT_EQ(PrepareContinuedFile(folder.File("empty.hst"), &error), ContinuedFile::kEmpty);
  // Cut off while its first record went in: no whole sample to keep, so it starts anew.
  std::vector<uint8_t> firstCut = fixture::HistoryFixture().Sample(kNoon, {1}).Bytes();
  firstCut.resize(700);
  fixture::WriteBytes(folder.File("first.hst"), firstCut);
  EXPECT_EQ(PrepareContinuedFile(folder.File("first.hst"), &error), ContinuedFile::kEmpty) << error;
}

// A file to be continued whose tail is zeros (preallocated and cut off by a crash, or sparse): the
// reader stops at the first time stamp of zero, so new samples after the zeros would be lost to every
// reader. The zeros are cut off first; a zero time followed by samples is not continued at all.
TEST_F(Recorder, AContinuedFileLosesItsTailOfZerosAndNotTheSamplesAfterIt) {
  AddDevice(devices, "D", "X", {"A"}, {7});
  HistoryFileSource s = Source("z.hst");
  Pen(s, 0, "D", "A");
  {
    auto r = Make(s);
    for (int n = 1; n <= 2; ++n) ASSERT_TRUE(WriteRecord(*r, devices, kNoon + n / 86400.0).Written);
  }
  const std::vector<uint8_t> whole = fixture::ReadBytes(s.FileName);
  ASSERT_EQ(whole.size(), 2044u + 2 * 88u);
  struct Case {
    const char* name;
    std::vector<uint8_t> tail;  // after the two samples
    off_t sparseTo;             // then grown to this length by truncate (0: not)
    ContinuedFile outcome;
    size_t kept = 2;            // samples of the file that stay
  };
  std::vector<uint8_t> zeroThenSample(2 * 88, 0);
  zeroThenSample[88 + 8] = 1;  // a value in the sample after the zero time
  zeroThenSample[88 + 6] = 0xE0, zeroThenSample[88 + 7] = 0x40;  // time stamp 2^15 days: 17/09/1989
  // A second recording's header (it begins with the version text), its first sample and part of one.
  std::vector<uint8_t> second(whole.begin(), whole.begin() + 2044 + 88);
  second.insert(second.end(), 30, 0x41);
  const Case cases[] = {
      {"a second recording cut short", second, 0, ContinuedFile::kReady, 3},
      {"a tail of zeros", std::vector<uint8_t>(5 * 88 + 17, 0), 0, ContinuedFile::kReady},
      {"a sparse tail of 64 MiB", {}, off_t{64} << 20, ContinuedFile::kReady},
      {"a zero time, then a sample", zeroThenSample, 0, ContinuedFile::kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = whole;
    bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
    fixture::WriteBytes(s.FileName, bytes);
    if (c.sparseTo) {
      ASSERT_EQ(::truncate(s.FileName.c_str(), c.sparseTo), 0);
    }
    std::string error;
    ASSERT_EQ(PrepareContinuedFile(s.FileName, &error), c.outcome) << error;
    if (c.outcome == ContinuedFile::kRefused) {
      EXPECT_NE(error.find(s.FileName), std::string::npos) << error;
      EXPECT_EQ(fixture::ReadBytes(s.FileName), bytes);  // left as it was
      continue;
    }
    EXPECT_EQ(fixture::ReadBytes(s.FileName), std::vector<uint8_t>(bytes.begin(), bytes.begin() + whole.size() +
                                                                         (c.kept - 2) * (2044 + 88)));
    auto continued = Make(s, kOpenAppend);
    ASSERT_TRUE(WriteRecord(*continued, devices, kNoon + 3 / 86400.0).Written);
    HistoryReadResult result;
    auto record = ReadHistoryFile(s.FileName, HistoryKind::Current, &result);
    EXPECT_EQ(result.outcome, HistoryReadResult::kRead) << result.message;
    EXPECT_EQ(record->SampleCount[0], c.kept + 1);
  }
}

TEST_F(Recorder, ARecordThatCannotBeWrittenIsSkippedSaidOnceAndRetried) {
  AddDevice(devices, "D", "X", {"A"}, {7});
  HistoryFileSource s = Source("busy.hst");
  Pen(s, 0, "D", "A");
  auto r = Make(s);
  std::vector<std::string> said;
  RecordingStatus status([&](const std::string& text) { said.push_back(text); });

  // Another writer holds the file.
  const int other = ::open(s.FileName.c_str(), O_WRONLY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  for (int i = 0; i < 3; ++i) status.Report(s.FileName, WriteRecord(*r, devices, kNoon));
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("busy.hst"), std::string::npos) << said[0];
  EXPECT_TRUE(status.Failing(s.FileName));
  EXPECT_TRUE(fixture::ReadBytes(s.FileName).empty());
  ::close(other);

  // The next record goes in, header first.
  status.Report(s.FileName, WriteRecord(*r, devices, kNoon));
  EXPECT_FALSE(status.Failing(s.FileName));
  EXPECT_EQ(fixture::ReadBytes(s.FileName).size(), 2044u + 88u);

  // A full disk: nothing of the record stays, and it is said once again.
  HistoryFileSource full = Source("full.hst");
  Pen(full, 0, "D", "A");
  auto onFull = Make(full);
  onFull->FileName = "/dev/full";
  said.clear();
  for (int i = 0; i < 2; ++i) status.Report(onFull->FileName, WriteRecord(*onFull, devices, kNoon));
  EXPECT_EQ(said.size(), 1u);
  EXPECT_FALSE(onFull->HeaderWritten);  // the header goes with the next record that is written
}

TEST_F(Recorder, AFileDeletedWhileRecordingIsMadeAnewHeaderFirst) {
  AddDevice(devices, "D", "X", {"A"}, {7});
  HistoryFileSource s = Source("gone.hst");
  Pen(s, 0, "D", "A");
  auto r = Make(s);
  ASSERT_TRUE(WriteRecord(*r, devices, kNoon).Written);
  ASSERT_EQ(::unlink(s.FileName.c_str()), 0);
  const RecordOutcome o = WriteRecord(*r, devices, kNoon);
  EXPECT_TRUE(o.Written);
  EXPECT_NE(o.Message.find("gone.hst"), std::string::npos);
  EXPECT_EQ(fixture::ReadBytes(s.FileName).size(), 2044u + 88u);

  // Emptied in place (truncated by another program): the header comes first again, so the file stays
  // readable.
  ASSERT_EQ(::truncate(s.FileName.c_str(), 0), 0);
  EXPECT_TRUE(WriteRecord(*r, devices, kNoon + 1 / 86400.0).Written);
  EXPECT_EQ(fixture::ReadBytes(s.FileName).size(), 2044u + 88u);
  EXPECT_EQ(ReadHistoryFile(s.FileName, HistoryKind::Current)->SampleCount[0], 1u);

  // A folder that cannot be written (here a file stands where the folder should be, a fault that
  // holds for root too): the record is not written, nothing is created.
  const std::string notAFolder = folder.File("plain");
  fixture::WriteText(notAFolder, "x");
  r->FileName = notAFolder + "/x.hst";
  const RecordOutcome refused = WriteRecord(*r, devices, kNoon);
  EXPECT_FALSE(refused.Written);
  EXPECT_NE(refused.Message.find(r->FileName), std::string::npos) << refused.Message;
  EXPECT_EQ(fixture::ReadText(notAFolder), "x");
}

TEST_F(Recorder, TheStepWritesEachRecorderOnItsOwnScheduleOnceDataIsSeen) {
  AddDevice(devices, "D", "X", {"A"}, {7});
  HistoryFileSource a = Source("a.hst", 1);
  Pen(a, 0, "D", "A");
  HistoryFileSource b = Source("b.hst", 2);
  Pen(b, 0, "D", "A");
  auto ra = Make(a);
  auto rb = Make(b);
  RecordingStatus status(nullptr);
  ra->SetDataSeen();
  for (int64_t clock = 0; clock <= 2000 + 4000; clock += 500) {
    if (clock == 4500) rb->SetDataSeen();
    RunRecorders(recorders, devices, clock, kNoon + clock / 86400000.0, status);
  }
  // a: records 1..4, one a second; b: record 1 (at 2 s) skipped before its data, record 2 at 4 s.
  EXPECT_EQ(fixture::ReadBytes(a.FileName).size(), 2044u + 4 * 88u);
  EXPECT_EQ(fixture::ReadBytes(b.FileName).size(), 2044u + 88u);
  EXPECT_EQ(rb->NextIndex, 3);
}


// Steps held up for seconds, then running every 500 ms again, at every offset of the wall clock's
// seconds against the process clock: each second of the file carries one sample at most, and every
// second after the hold-up that had a record due gets one.
TEST_F(Recorder, NoTwoSamplesOfAFileCarryTheSameSecond) {
  AddDevice(devices, "D", "X", {"A"}, {7});
  for (int64_t offset = 0; offset < 1000; offset += 100) {
    SCOPED_TRACE(offset);
    HistoryFileSource s = Source("s" + std::to_string(offset) + ".hst", 1);
    Pen(s, 0, "D", "A");
    auto r = Make(s);
    r->SetDataSeen();
    RecordingStatus status(nullptr);
    auto step = [&](int64_t clock) { RunRecorders(recorders, devices, clock, kNoon + (clock + offset) / 86400000.0, status); };
    for (int64_t clock = 0; clock <= 5000; clock += 500) step(clock);
    for (int64_t clock = 9700; clock <= 16000; clock += 500) step(clock);
    auto record = ReadHistoryFile(s.FileName, HistoryKind::Current);
    ASSERT_EQ(record->LastError, 0);
    const std::vector<double>& times = record->Times[0];
    for (size_t i = 1; i < times.size(); ++i) EXPECT_GT(times[i], times[i - 1]) << DateTimeToText(times[i]);
    // Three before the hold-up; after it, one in each of the seconds from 9.7 s to 16 s.
    EXPECT_GE(times.size(), 3u + 6u);
    r.reset();
  }
}

}  // namespace
}  // namespace ostrevia
