/*
 * Simulates a data logger whose registers, calibration words and acquisition memory are served
 * from prepared state. Load checks a setup, then Generate fills the memory with signal words run
 * by run, and WriteConfigRegisters turns the same setup into register values, ending with the
 * pointers that describe the memory. ReadHolding computes the live registers through LiveValue at
 * read time and copies the others as stored. Writing the erase register in the right order clears
 * the memory and refreshes the pointers. Times are moved by converting them to a count of tenths
 * of a second and back.
 */
#include "logger_device.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <numbers>
#include <numeric>

namespace ostrevia::sim {
namespace {

constexpr int64_t kTenthsPerDay = 24LL * 60 * 60 * 10;

int64_t DaysFromCivil(int year, int month, int day) {
  using namespace std::chrono;
  return sys_days(year_month_day(std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)))
      .time_since_epoch()
      .count();
}

// Counts tenths since 1970 without a time zone, so a day has 864000 of them and daylight saving
// plays no part.
int64_t ToTenths(const LoggerTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * kTenthsPerDay +
         ((t.hour * 60LL + t.minute) * 60 + t.second) * 10 + t.tenths;
}

LoggerTime FromTenths(int64_t tenths) {
  int64_t days = tenths / kTenthsPerDay, rest = tenths % kTenthsPerDay;
  // Division truncates toward zero, so a time before 1970 leaves a negative rest. For -1 tenth,
  // days is 0 and rest is -1; the correction makes them -1 and 863999, which is 31 December 1969,
  // 23:59:59.9.
  if (rest < 0) rest += kTenthsPerDay, --days;
  std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{days}}};
  LoggerTime t;
  t.year = static_cast<int>(ymd.year());
  t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  t.tenths = static_cast<int>(rest % 10);
  rest /= 10;
  t.second = static_cast<int>(rest % 60);
  rest /= 60;
  t.minute = static_cast<int>(rest % 60);
  t.hour = static_cast<int>(rest / 60);
  return t;
}

uint16_t Word(int high, int low) { return static_cast<uint16_t>(((high & 0xFF) << 8) | (low & 0xFF)); }

// Start-of-acquisition layout (registers 174..176 and 192..194): seconds resolution.
void PutStartLayout(std::array<uint16_t, LoggerDevice::kRegisters>& regs, int first, const LoggerTime& t) {
  regs[first] = Word(t.second, t.minute);
  regs[first + 1] = Word(t.hour, t.day);
  // The year is stored in one byte as an offset from 1998, so 2024 becomes 26. Load limits run
  // starts to 1998..2253 to fit.
  regs[first + 2] = Word(t.month, t.year - 1998);
}

// Run-header layout (the memory words after 0x8888): no year.
std::array<uint16_t, 3> HeaderLayout(const LoggerTime& t) {
  return {Word(t.tenths, t.second), Word(t.minute, t.hour), Word(t.day, t.month)};
}

// Packs two characters to a register, the first in the high byte. Text beyond 2 x words characters
// is cut and shorter text is padded with zero bytes: "C" gives 0x4300 and then zeros.
void PutText(std::array<uint16_t, LoggerDevice::kRegisters>& regs, int first, int words, const std::string& text) {
  for (int i = 0; i < words; ++i) {
    size_t at = 2 * static_cast<size_t>(i);
    uint8_t high = at < text.size() ? static_cast<uint8_t>(text[at]) : 0;
    uint8_t low = at + 1 < text.size() ? static_cast<uint8_t>(text[at + 1]) : 0;
    regs[first + i] = Word(high, low);
  }
}

LoggerTime LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0};
}

}  // namespace

bool LoggerDevice::IsValidTime(const LoggerTime& t) {
  using namespace std::chrono;
  year_month_day ymd{std::chrono::year(t.year), std::chrono::month(static_cast<unsigned>(t.month)),
                     std::chrono::day(static_cast<unsigned>(t.day))};
  return t.month >= 1 && t.month <= 12 && t.day >= 1 && ymd.ok() && t.hour >= 0 && t.hour < 24 &&
         t.minute >= 0 && t.minute < 60 && t.second >= 0 && t.second < 60 && t.tenths >= 0 && t.tenths < 10;
}

LoggerTime LoggerDevice::AddTenths(const LoggerTime& time, int64_t tenths) {
  return FromTenths(ToTenths(time) + tenths);
}

uint64_t LoggerDevice::IntervalTenths(const LoggerSetup& s) {
  return ((s.hours * 60ULL + s.minutes) * 60 + s.seconds) * 10 + s.tenths;
}

int16_t LoggerDevice::SignalWord(const LoggerChannel& c, uint64_t interval) {
  const int64_t period = std::max<int64_t>(c.period, 1);
  const int64_t phase = static_cast<int64_t>(interval % static_cast<uint64_t>(period));
  int64_t value = c.offset;
  switch (c.signal) {
    // With offset 20, amplitude 100 and period 360, interval 370 has phase 10 and gives 20 + 1000
    // / 360 = 22.
    case LoggerSignal::kRamp: value += c.amplitude * phase / period; break;
    case LoggerSignal::kSine:
      value += std::lround(c.amplitude * std::sin(2 * std::numbers::pi * static_cast<double>(phase) / period));
      break;
    // An odd period gets the longer part high: with period 5, phases 0..2 are high and 3..4 low.
    case LoggerSignal::kSquare: value += phase < (period + 1) / 2 ? c.amplitude : -c.amplitude; break;
  }
  value = std::clamp<int64_t>(value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max());
  // 0x8888 is -30584 as a signed word, so a signal that reaches it is stored as -30583. Without
  // this a sample could be taken for the start of a run.
  if (static_cast<uint16_t>(value) == kRunMarker) ++value;
  return static_cast<int16_t>(value);
}

LoggerSetup LoggerDevice::DefaultSetup(const LoggerTime& end) {
  LoggerSetup s;
  s.title = "Camara Fria 02";
  auto& ch = s.channels;
  ch[0] = {true, 2, false, true, 0, 1, -200, 800, "TEMP ENT", "C", LoggerSignal::kSine, 30, 25, 720};
  ch[1] = {true, 3, false, true, 0, 1, -200, 800, "TEMP SAI", "C", LoggerSignal::kRamp, 20, 100, 360};
  ch[2] = {true, 8, false, false, 0, 2, 0, 1000, "UMIDADE", "%UR", LoggerSignal::kSine, 650, 150, 1440};
  ch[3] = {true, 18, false, false, 2, 3, 0, 1000, "PRESSAO", "bar", LoggerSignal::kSquare, 250, 20, 600};
  for (int k = 4; k < 8; ++k) ch[k].tag = "CANAL " + std::to_string(k + 1);
  s.seconds = 10;
  const uint32_t intervals = 3000;
  // 3000 intervals of 100 tenths are 30000 s, so the run starts 8 h 20 min before the end. The
  // product is unsigned, hence the cast before the minus sign.
  s.runs.push_back({AddTenths(end, -static_cast<int64_t>(intervals * IntervalTenths(s))), intervals});
  return s;
}

LoggerTime LoggerLocalNow() { return LocalNow(); }

LoggerSetup LoggerDevice::FullSetup(uint32_t words, const LoggerTime& end) {
  LoggerSetup s = DefaultSetup(end);
  s.title = "Memoria Cheia";
  auto& ch = s.channels;
  ch[4] = {true, 2, false, true, 0, 1, -200, 800, "TEMP 5", "C", LoggerSignal::kRamp, 0, 300, 500};
  ch[5] = {true, 2, false, true, 0, 1, -200, 800, "TEMP 6", "C", LoggerSignal::kSine, 100, 200, 900};
  ch[6] = {true, 8, false, false, 0, 1, 0, 1000, "UMID 7", "%UR", LoggerSignal::kSine, 500, 300, 1100};
  ch[7] = {true, 18, false, false, 1, 1, 0, 1000, "NIVEL 8", "m", LoggerSignal::kSquare, 40, 30, 800};
  for (auto& c : ch) c.multiplier = 1;  // eight words at every interval
  s.memory_words = words;
  // Eight words per interval fill the memory exactly, so even a ring firmware does not wrap: 80
  // words give 10 intervals and a start 100 s before the end.
  const uint32_t intervals = words / 8;
  s.runs = {{AddTenths(end, -static_cast<int64_t>(intervals) * static_cast<int64_t>(IntervalTenths(s))), intervals}};
  return s;
}

LoggerDevice::LoggerDevice(uint8_t address) : LoggerDevice(address, DefaultSetup(LocalNow())) {}

LoggerDevice::LoggerDevice(uint8_t address, const LoggerSetup& setup) : SimDevice(address) {
  for (uint16_t i = 0; i < kCalibrationWords; ++i) {
    // Offset and gain pairs of the input ranges.
    calibration_[i] = i % 2 == 0 ? static_cast<uint16_t>((i * 37) % 200) : static_cast<uint16_t>(0x7F00 + (i * 13) % 0x100);
  }
  // A refused setup leaves the members untouched, so a default setup without runs is loaded
  // instead; it passes the checks in Load and gives an erased memory of 65536 words.
  if (!Load(setup).empty()) {
    LoggerSetup empty;
    empty.runs.clear();
    Load(empty);
  }
}

std::string LoggerDevice::Load(const LoggerSetup& setup) {
  // The checks come before the first assignment, which is what lets a refusal leave the device as
  // it was.
  if (setup.mode != 1 && setup.mode != 2) return "the acquisition mode must be 1 or 2";
  if (setup.mode == 1 && setup.runs.size() > 1) return "mode 1 holds one run";
  // Generate takes positions modulo this size, so 0 would divide by zero.
  if (setup.memory_words == 0) return "the memory needs at least one word";
  if (IntervalTenths(setup) == 0) return "the base interval must not be zero";
  if (setup.minutes > 59 || setup.seconds > 59 || setup.tenths > 9) return "bad base interval";
  for (const auto& c : setup.channels) {
    // Generate divides by the multiplier and reloads its countdown with it; from 0 the unsigned
    // countdown would wrap at the next decrement.
    if (c.multiplier == 0) return "a multiplier must be at least 1";
    if (c.input_type > 31 || c.decimals > 3) return "bad input type or decimals";
  }
  for (const auto& run : setup.runs) {
    if (!IsValidTime(run.start) || run.start.year < 1998 || run.start.year > 1998 + 255) return "bad run start time";
  }
  // The order matters: Generate reads setup_, and WriteConfigRegisters ends with the pointer
  // registers, which need the word count and recorded runs that Generate leaves.
  setup_ = setup;
  erase_pending_ = false;
  Generate();
  WriteConfigRegisters();
  return {};
}

// Lays the runs into the memory as the logger records them: at each base interval every enabled channel
// whose countdown (1 at the start of a run, reloaded with its multiplier) reaches 0 stores one word, in
// channel order. A firmware of 200 or more writes the memory as a ring and keeps the newest words; an
// older one stops recording at the last whole interval that fits.
void LoggerDevice::Generate() {
  const auto& s = setup_;
  const uint64_t size = s.memory_words;
  const bool ring = s.firmware >= 200;
  const uint64_t header = s.mode == 2 ? 4 : 0;
  std::vector<int> enabled;
  for (int k = 0; k < 8; ++k)
    if (s.channels[k].enabled) enabled.push_back(k);

  // With a ring the total is known up front, and with it the first word not yet overwritten.
  uint64_t total = 0;
  for (const auto& run : s.runs) {
    total += header;
    // Rounded up, because interval 0 stores a word too: 10 intervals at multiplier 3 store at 0,
    // 3, 6 and 9, so 4 words.
    for (int k : enabled) total += (run.intervals + s.channels[k].multiplier - 1) / s.channels[k].multiplier;
  }
  // With 100 words for a memory of 64, words 0..35 are overwritten and word 36 is the oldest one
  // left.
  const uint64_t survivor = ring && total > size ? total - size : 0;

  memory_.assign(size, kErasedWord);
  recorded_.clear();
  written_ = 0;
  wrapped_ = ring && total > size;
  oldest_position_ = 0;
  oldest_time_ = {};
  bool have_oldest = !wrapped_;
  // Called just before a header or an acquisition is written, when written_ is the number of its
  // first word. The first call at or past the survivor fixes the position; in a memory that did
  // not wrap, have_oldest is already true and calls do nothing.
  auto mark_oldest = [&](const LoggerTime& time) {
    if (have_oldest || written_ < survivor) return;
    have_oldest = true;
    oldest_position_ = static_cast<uint32_t>(written_ % size);
    oldest_time_ = time;
  };
  auto put = [&](uint16_t word) { memory_[written_++ % size] = word; };
  const uint64_t step = IntervalTenths(s);

  uint64_t global = 0;
  bool full = false;
  for (const auto& run : s.runs) {
    if (full) break;
    std::array<uint32_t, 8> countdown;
    countdown.fill(1);
    // Words of interval i: the channels whose countdown reaches 0 there.
    auto words_of = [&](const std::array<uint32_t, 8>& cd) {
      uint64_t n = 0;
      for (int k : enabled) n += cd[k] == 1;
      return n;
    };
    if (!ring && written_ + header + words_of(countdown) > size) break;
    if (header) {
      mark_oldest(run.start);
      put(kRunMarker);
      for (uint16_t w : HeaderLayout(run.start)) put(w);
    }
    LoggerRun stored{run.start, 0};
    for (uint32_t i = 0; i < run.intervals; ++i, ++global) {
      if (!ring && written_ + words_of(countdown) > size) {
        full = true;
        break;
      }
      // Apart from a run header, the oldest position has to be an interval at which all enabled
      // channels store, because the channel order from there is the same as from the start of a
      // run. With multipliers 1, 1, 2 and 3 that is every sixth interval.
      bool in_phase = std::all_of(enabled.begin(), enabled.end(), [&](int k) { return countdown[k] == 1; });
      if (in_phase) mark_oldest(AddTenths(run.start, static_cast<int64_t>(i * step)));
      for (int k : enabled) {
        if (--countdown[k] == 0) {
          put(static_cast<uint16_t>(SignalWord(s.channels[k], global)));
          countdown[k] = s.channels[k].multiplier;
        }
      }
      ++stored.intervals;
    }
    global += run.intervals - stored.intervals;  // keep the signal index of later runs unchanged
    recorded_.push_back(stored);
  }
  if (!have_oldest) {  // no whole acquisition survived; point at the write position
    oldest_position_ = static_cast<uint32_t>(written_ % size);
  }
}

void LoggerDevice::WriteConfigRegisters() {
  const auto& s = setup_;
  registers_.fill(0);
  registers_[9] = s.state & 3;
  uint16_t decimals = 0, points = 0;
  for (int k = 0; k < 8; ++k) {
    const auto& c = s.channels[k];
    registers_[17 + k] = static_cast<uint16_t>((c.enabled ? 0x80 : 0) | (c.fahrenheit ? 0x20 : 0) | (c.input_type & 0x1F));
    registers_[52 + k] = c.multiplier;
    registers_[60 + 2 * k] = static_cast<uint16_t>(c.lower_limit);
    registers_[61 + 2 * k] = static_cast<uint16_t>(c.upper_limit);
    PutText(registers_, 84 + 4 * k, 4, c.tag);
    PutText(registers_, 116 + 4 * k, 4, c.unit);
    // Two bits per channel, channel 0 lowest: 2 decimals on channel 3 alone give 0x0080. The flags
    // in points take one bit each in the same order.
    decimals |= static_cast<uint16_t>((c.decimals & 3) << (2 * k));
    points |= static_cast<uint16_t>((c.decimal_point ? 1 : 0) << k);
  }
  registers_[25] = static_cast<uint16_t>((s.mode & 3) << 3);
  registers_[50] = Word(s.tenths, s.seconds);
  registers_[51] = Word(s.minutes, s.hours);
  PutText(registers_, 76, 8, s.title);
  registers_[152] = decimals;
  registers_[154] = points;
  if (!s.runs.empty()) PutStartLayout(registers_, 174, s.runs.front().start);
  registers_[180] = static_cast<uint16_t>(s.memory_words >> 16);
  registers_[196] = static_cast<uint16_t>(s.memory_words & 0xFFFF);
  registers_[197] = s.serial_high;
  registers_[198] = s.serial_low;
  registers_[199] = s.firmware;
  WritePointerRegisters();
}

// Registers that follow the memory's contents: words in use, and the firmware-dependent 183/184 and 189..194.
void LoggerDevice::WritePointerRegisters() {
  const auto& s = setup_;
  // written_ keeps counting past the memory size, so it is capped at 32 bits before it is split
  // over two registers: 8500 words give 0 and 0x2134.
  const uint32_t in_use = static_cast<uint32_t>(std::min<uint64_t>(written_, 0xFFFFFFFFu));
  registers_[182] = static_cast<uint16_t>(in_use >> 16);
  registers_[195] = static_cast<uint16_t>(in_use & 0xFFFF);
  for (int r = 183; r <= 194; ++r) registers_[r] = 0;
  if (s.firmware < 200) {
    registers_[183] = registers_[182];
    registers_[184] = registers_[195];
    if (!recorded_.empty()) {
      const auto& last = recorded_.back();
      // The end of the last recorded run: a start at 08:00:00 with 360 intervals of 10 s gives
      // 09:00:00.
      PutStartLayout(registers_, 192, AddTenths(last.start, static_cast<int64_t>(last.intervals * IntervalTenths(s))));
    }
  } else if (wrapped_) {
    // The oldest acquisition's time in the run-header layout, which holds no year.
    const auto words = HeaderLayout(oldest_time_);
    std::copy(words.begin(), words.end(), registers_.begin() + 189);
    registers_[192] = static_cast<uint16_t>(oldest_position_ >> 16);
    registers_[193] = static_cast<uint16_t>(oldest_position_ & 0xFFFF);
  }
}

void LoggerDevice::ClearMemory() {
  std::fill(memory_.begin(), memory_.end(), kErasedWord);
  written_ = 0;
  wrapped_ = false;
  oldest_position_ = 0;
  oldest_time_ = {};
  recorded_.clear();
  // Keeps Setup() in step with the emptied memory. The channels stay, so live values go on.
  setup_.runs.clear();
  WritePointerRegisters();
}

int16_t LoggerDevice::LiveValue(int channel, double seconds) const {
  // Steady: 100 x register + address, inside the default channels' limits (0..947).
  if (Steady()) return static_cast<int16_t>(100 * channel + Address());
  const auto& c = setup_.channels[static_cast<size_t>(channel)];
  // Time is counted in base intervals, so a period means the same as in the stored signal: at 10 s
  // per interval, 3600 s are 360 intervals. Unlike in SignalWord, the phase is a fraction and also
  // moves between intervals.
  const double interval = std::max<double>(static_cast<double>(IntervalTenths(setup_)) / 10, 0.1);
  const double x = seconds / interval;
  const double period = std::max<double>(c.period, 1);
  const double phase = std::fmod(x, period) / period;
  double value = c.offset;
  switch (c.signal) {
    case LoggerSignal::kRamp: value += c.amplitude * phase; break;
    case LoggerSignal::kSine: value += c.amplitude * std::sin(2 * std::numbers::pi * phase); break;
    case LoggerSignal::kSquare: value += phase < 0.5 ? c.amplitude : -c.amplitude; break;
  }
  // A slow wobble on top, so a chart of a steady channel still moves.
  value += 3 * std::sin(seconds * 0.7 + channel);
  return static_cast<int16_t>(std::clamp<long>(std::lround(value), -32768, 32767));
}

uint8_t LoggerDevice::ReadHolding(uint16_t start, uint16_t count, double seconds, uint16_t* out) {
  // The sum is taken in 32 bits so that a high start cannot wrap: 250 + 6 is accepted, 250 + 7
  // refused.
  if (static_cast<uint32_t>(start) + count > kRegisters) return kIllegalDataAddress;
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t r = start + i;
    out[i] = r < kLiveRegisters ? static_cast<uint16_t>(LiveValue(r, seconds)) : registers_[r];
  }
  return kNoException;
}

uint8_t LoggerDevice::WriteRegister(uint16_t address, uint16_t value) {
  if (address < kLiveRegisters || address >= kRegisters) return kIllegalDataAddress;
  // An injected failure returns before anything is stored or counted, so an erase already started
  // stays pending.
  if (address == kEraseRegister && failing_erase_writes_ > 0) {
    --failing_erase_writes_;
    return kDeviceFailure;
  }
  registers_[address] = value;
  if (address == kEraseRegister) {
    if (value == kEraseStart) {
      ++erase_.starts;
      erase_pending_ = true;
    } else if (value == kEraseEnd) {
      ++erase_.ends;
      // A firmware below 200 has no erase start: the end alone clears its memory.
      if (erase_pending_ || setup_.firmware < 200) {
        // With firmware 200 or more, an end without a start is counted in ends but clears nothing;
        // resetting the flag makes the next erase need its own start.
        ++erase_.completed;
        erase_pending_ = false;
        ClearMemory();
      }
    }
  }
  return kNoException;
}

uint8_t LoggerDevice::ReadCalibration(uint16_t address, uint16_t* out) {
  if (address >= kCalibrationWords) return kIllegalDataAddress;
  *out = calibration_[address];
  return kNoException;
}

uint8_t LoggerDevice::WriteCalibration(uint16_t address, uint16_t value) {
  if (address >= kCalibrationWords) return kIllegalDataAddress;
  calibration_[address] = value;
  return kNoException;
}

uint8_t LoggerDevice::ReadMemory(uint32_t start, uint32_t count, uint16_t* out) {
  if (count == 0 || count > kMaxBlockWords) return kIllegalDataValue;
  if (static_cast<uint64_t>(start) + count > memory_.size()) return kIllegalDataAddress;
  // The first comparison keeps the unsigned subtraction from wrapping. Reading 10 words from 100
  // fails for word 109 but not for 110.
  if (failing_word_ && *failing_word_ >= start && *failing_word_ - start < count) return kDeviceFailure;
  std::copy_n(memory_.begin() + start, count, out);
  return kNoException;
}

// Gives the stored value; for registers 0..7 that is not the live value ReadHolding serves.
uint16_t LoggerDevice::Register(uint16_t address) const { return address < kRegisters ? registers_[address] : 0; }

// Bypasses the rules of WriteRegister: live registers can be set, and the erase register triggers
// nothing.
void LoggerDevice::SetRegister(uint16_t address, uint16_t value) {
  if (address < kRegisters) registers_[address] = value;
}

}  // namespace ostrevia::sim
