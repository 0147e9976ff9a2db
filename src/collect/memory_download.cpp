#include "collect/memory_download.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <span>
#include <vector>

#include "base/network_lock.h"
#include "base/ole_datetime.h"
#include "collect/logger_decode.h"
#include "devices/device_reads.h"
#include "devices/driver_interface.h"
#include "link/modbus_rtu.h"
#include "link/serial_link.h"

namespace ostrevia {
namespace {

struct Request {
  uint8_t address = 0;
  uint16_t function = 0;
  uint32_t start = 0;
  uint32_t count = 0;
  uint16_t value = 0;
  uint16_t* dest = nullptr;
};

// One transaction tried up to `attempts` times, stopping at the first success; the network lock is
// held for each attempt. The status of the last attempt.
int16_t Transact(const Request& r, int attempts, bool write) {
  int16_t status = 0;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    std::lock_guard<std::mutex> lock(NetworkLock());
    CmdPar = CMDPAR{};
    CmdPar.Address = r.address;
    CmdPar.Function = r.function;
    CmdPar.Start = r.start;
    CmdPar.Count = r.count;
    CmdPar.Value = r.value;
    CmdPar.Dest = r.dest;
    if (write) WriteWords();
    else ReadWords();
    status = CommStatus;
    if (status == 0) break;
  }
  return status;
}

// Lets the line fall quiet and reads the count of bytes that came unasked: a late reply to one exchange
// can pass for the reply to the next, so a download is trusted only when the count stayed the same.
uint64_t SettledStrayBytes() {
  std::lock_guard<std::mutex> lock(NetworkLock());
  Link().SettleLine();
  return Link().StrayBytes();
}

int16_t WriteErase(uint8_t address, uint16_t value) {
  return Transact({address, 6, kEraseRegister, 0, value, nullptr}, kEraseAttempts, /*write=*/true);
}

// After an erase write that was not acknowledged: its reply may have been lost after the logger carried
// it out, so the logger's count of words written tells what happened. The count only falls through an
// erase: 0, or less than was downloaded (the logger stored more since), means the memory was cleared.
void CheckErase(uint8_t address, uint16_t function, uint32_t downloaded, EraseReport& erase) {
  std::array<uint16_t, kPointerWords> words{};
  const int16_t status =
      Transact({address, function, kPointerRegister, kPointerWords, 0, words.data()}, kCollectReadAttempts, false);
  if (status != 0) {
    erase.unknown = true;
    erase.checkStatus = status;
    return;
  }
  const std::span<const uint16_t> pointers(words);
  std::array<uint16_t, kConfigWords> registers{};
  std::copy(pointers.begin(), pointers.end(), registers.begin() + kPointerRegister);
  erase.checked = true;
  erase.wordsLeft = ParseLoggerConfig(registers).wordsInUse;
  erase.done = erase.wordsLeft == 0 || erase.wordsLeft < downloaded;
}

// Hides the progress window however the download ends.
class ShownProgress {
 public:
  ShownProgress(Progress& progress, const std::string& caption) : p_(progress) { p_.Show(caption); }
  ~ShownProgress() { p_.Hide(); }
  Progress* operator->() { return &p_; }

 private:
  Progress& p_;
};

}  // namespace

int DownloadLogger(const Device& logger, Device& record, const DownloadOptions& options, EraseReport* eraseReport) {
  const CollectTexts& texts = options.texts ? *options.texts : DefaultCollectTexts();
  NoProgress silent;
  EraseReport unreported;
  EraseReport& erase = eraseReport ? *eraseReport : unreported;
  erase = EraseReport{};
  erase.requested = options.erase;

  record = Device{};
  record.Name = logger.Name;
  record.TypeName = logger.TypeName;
  record.SlaveAddress = logger.SlaveAddress;
  record.DriverName = logger.TypeName;
  const uint8_t address = logger.SlaveAddress;

  ShownProgress progress(options.progress ? *options.progress : silent, texts.caption);
  progress->SetText(texts.readingPart1);
  progress->SetPosition(0);
  const int readCode = DriverCommandType(logger.TypeName);
  if (readCode < 0) {  // no driver names the read code: nothing is sent
    record.LastError = kStatusNoDriver;
    return kCollectConfigPart1Failed;
  }
  const auto function = static_cast<uint16_t>(readCode);
  const uint64_t strayBefore = SettledStrayBytes();

  std::array<uint16_t, kConfigWords> registers{};
  auto readRegisters = [&](uint16_t first, uint16_t count) {
    return Transact({address, function, first, count, 0, registers.data() + first}, kCollectReadAttempts, false);
  };
  if (const int16_t status = readRegisters(kConfigPart1Start, kConfigPart1Words)) {
    record.LastError = status;
    return kCollectConfigPart1Failed;
  }
  progress->SetPosition(100);
  progress->SetText(texts.readingPart2);
  progress->SetPosition(0);
  if (const int16_t status = readRegisters(kConfigPart2Start, kConfigPart2Words)) {
    record.LastError = status;
    return kCollectConfigPart2Failed;
  }
  progress->SetPosition(100);

  const LoggerConfig config = ParseLoggerConfig(registers);
  if (const int stop = LoggerStateResult(config.state)) return stop;
  FillRecordFromConfig(config, record);
  if (config.wordsInUse == 0) return kCollectNoAcquisitions;
  const std::vector<MemoryBlock> blocks = PlanMemoryBlocks(config.wordsInUse, config.memorySize);

  const bool erasing = options.erase && (!options.beforeEraseStart || options.beforeEraseStart());
  if (erasing && config.Ring()) {
    erase.status = WriteErase(address, kEraseStartValue);
    erase.startWritten = erase.status == 0;
  }

  progress->SetText(texts.collecting);
  progress->SetPosition(0);
  // The pointers as they are now: the logger may have stored more since the configuration was read.
  if (const int16_t status = readRegisters(kPointerRegister, kPointerWords)) {
    record.LastError = status;
    return kCollectPointersFailed;
  }
  if (!config.Ring()) {
    if (const int16_t status = readRegisters(kDecodeCountRegister, kDecodeCountWords)) {
      record.LastError = status;
      return kCollectPointersFailed;
    }
  }
  const LoggerConfig current = ParseLoggerConfig(registers);

  std::vector<uint16_t> memory;
  if (!blocks.empty()) memory.reserve(std::min<size_t>(blocks.back().start + blocks.back().count, size_t{1} << 22));
  for (size_t b = 0; b < blocks.size(); ++b) {
    memory.resize(static_cast<size_t>(blocks[b].start) + blocks[b].count);
    const int16_t status =
        Transact({address, 114, blocks[b].start, blocks[b].count, 0, memory.data() + blocks[b].start},
                 kCollectReadAttempts, false);
    if (status != 0) {
      record.LastError = status;
      return kCollectBlockFailed;
    }
    progress->SetPosition(static_cast<int>((b + 1) * 100 / blocks.size()));
  }
  progress->SetPosition(100);

  DecodeAcquisitions(current, memory, options.clock ? options.clock() : Now(), record);

  if (erasing) {
    erase.lineDisturbed = SettledStrayBytes() != strayBefore;
    const bool stored = !options.beforeEraseEnd || options.beforeEraseEnd(record);
    if (stored && !erase.lineDisturbed) {
      const int16_t status = WriteErase(address, kEraseEndValue);
      erase.endSent = true;
      erase.endWritten = status == 0;
      if (status != 0) erase.status = status;
      erase.done = erase.endWritten && (erase.startWritten || !config.Ring());
      if (!erase.done) CheckErase(address, function, current.wordsInUse, erase);
    }
  }
  return kCollectDone;
}

}  // namespace ostrevia
