/*
 * Reads a logger's calibration and memory words over the serial link and turns the outcome into
 * text. ReadLoggerDump pauses polling, opens the link if needed, lets ReadWordsInto fetch the
 * words and closes what it opened. DumpResult records how far the reading came through its stage,
 * status, cancel mark and the words received; the text functions work from that record alone. The
 * network lock is taken per read attempt, not for the whole dump, so other users of the link can
 * get in between.
 */
#include "devices/memory_dump.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "base/network_lock.h"
#include "devices/poll_threads.h"
#include "link/modbus_rtu.h"
#include "link/serial_link.h"

namespace ostrevia {
namespace {

// One read tried up to three times, the network lock held for each attempt; the status of the last one.
int16_t Read(uint8_t address, uint16_t function, uint32_t start, uint32_t count, uint16_t* dest) {
  int16_t status = 0;
  for (int attempt = 0; attempt < kDumpReadAttempts; ++attempt) {
    // CmdPar and CommStatus are shared globals, so one lock must span filling the request, running
    // it and copying the status. Released earlier, another thread could overwrite either.
    std::lock_guard<std::mutex> lock(NetworkLock());
    CmdPar = CMDPAR{};
    CmdPar.Address = address;
    CmdPar.Function = function;
    CmdPar.Start = start;
    CmdPar.Count = count;
    CmdPar.Dest = dest;
    ReadWords();
    status = CommStatus;
    if (status == 0) break;
  }
  return status;
}

void ReadWordsInto(const DumpRequest& request, DumpControl& control, DumpResult& result) {
  const std::vector<DumpBlock> blocks = PlanDumpBlocks(request.MemoryWords);
  // Progress counts reads, not words: 76 single calibration reads and 4096 memory words in two
  // blocks make 78 steps, so the calibration area ends at 97 percent.
  const size_t steps = kDumpCalibrationWords + blocks.size();
  size_t done = 0;
  auto advance = [&] { control.percent = static_cast<int>(++done * 100 / steps); };

  result.Stage = DumpStage::Calibration;
  result.Calibration.reserve(kDumpCalibrationWords);
  for (uint16_t reg = 0; reg < kDumpCalibrationWords; ++reg) {
    // Checked before a read starts; one already running completes, retries included.
    if (control.cancel) {
      result.Cancelled = true;
      return;
    }
    uint16_t word = 0;
    if (const int16_t status = Read(request.Address, 112, reg, 1, &word)) {
      result.Status = status;
      return;
    }
    result.Calibration.push_back(word);
    advance();
  }
  result.Stage = DumpStage::Memory;
  result.Memory.reserve(request.MemoryWords);
  for (const DumpBlock& block : blocks) {
    if (control.cancel) {
      result.Cancelled = true;
      return;
    }
    const size_t at = result.Memory.size();
    // The block is received straight into the vector. On failure the vector is cut back to its old
    // size, so its length still equals the number of words read.
    result.Memory.resize(at + block.count);
    if (const int16_t status = Read(request.Address, 114, block.start, block.count, result.Memory.data() + at)) {
      result.Memory.resize(at);
      result.Status = status;
      return;
    }
    advance();
  }
  // Reached only when both areas are complete; a cancel or an error leaves the stage at the area
  // where it happened.
  result.Stage = DumpStage::Done;
  control.percent = 100;
}

}  // namespace

// The last block takes the remainder: 5000 words in blocks of 2048 give 0+2048, 2048+2048 and
// 4096+904. Zero words give no block.
std::vector<DumpBlock> PlanDumpBlocks(uint32_t words) {
  std::vector<DumpBlock> blocks;
  for (uint32_t start = 0; start < words; start += kDumpBlockWords) {
    blocks.push_back({start, std::min(kDumpBlockWords, words - start)});
  }
  return blocks;
}

DumpResult ReadLoggerDump(const DumpRequest& request, DumpControl& control, std::atomic<bool>* pollEnabled,
                          const std::function<bool()>& openLink) {
  DumpResult result;
  control.percent = 0;
  // Declared at function scope, so it outlasts the closing of the link at the end.
  PollPause pause(pollEnabled);
  bool openedHere = false;
  {
    // openLink runs with this lock held and must not take it itself. The scope ends before
    // ReadWordsInto, whose reads lock the same mutex and would otherwise deadlock.
    std::lock_guard<std::mutex> lock(NetworkLock());
    if (!DDM_IfDriverExist()) {
      openedHere = openLink && openLink();
      // A true answer from openLink is not enough; the driver must really be there.
      if (!openedHere || !DDM_IfDriverExist()) {
        result.LinkError = Link().OpenError();
        if (result.LinkError.empty()) result.LinkError = "a porta serial não está aberta";
        if (openedHere) DDM_CloseDriver();
        return result;
      }
    }
  }
  ReadWordsInto(request, control, result);
  // A link that was already open belongs to someone else and stays open.
  if (openedHere) {
    std::lock_guard<std::mutex> lock(NetworkLock());
    DDM_CloseDriver();
  }
  return result;
}

std::string DumpOutcomeText(const DumpResult& result, const DumpRequest& request) {
  const std::string counts = std::to_string(result.Calibration.size()) + " palavras de calibração e " +
                             std::to_string(result.Memory.size()) + " palavras de memória lidas";
  if (result.Stage == DumpStage::Link) return "A porta serial não pôde ser aberta: " + result.LinkError;
  if (result.Cancelled) return "Leitura cancelada; " + counts + ".";
  if (result.Status != 0) {
    // A failed read adds no words, so the count is also the failing address: after one good block
    // of 2048 the message names word 2048.
    const std::string where =
        result.Stage == DumpStage::Calibration
            ? "no endereço " + std::to_string(result.Calibration.size()) + " da calibração (código 112)"
            : "na palavra " + std::to_string(result.Memory.size()) + " da memória (código 114)";
    return "Erro de comunicação Código " + std::to_string(result.Status) + " " + where + "; " + counts + ".";
  }
  (void)request;
  return "Leitura concluída: " + counts + ".";
}

std::string DumpAreaName(DumpArea area) { return area == DumpArea::Calibration ? "Calibração" : "Memória"; }

std::string HexWord(uint16_t word) {
  char text[8];
  // Four padded digits, so 255 becomes "0x00FF"; with the terminating zero that takes 7 of the 8
  // bytes.
  std::snprintf(text, sizeof text, "0x%04X", word);
  return text;
}

std::string DumpFileText(const DumpRequest& request, const DumpResult& result, const std::string& when) {
  std::string text;
  // A rough upper guess per line, made to avoid repeated reallocation; the text may still grow
  // past it.
  text.reserve(64 * (result.Calibration.size() + result.Memory.size()) + 256);
  text += "Dump de memória do Murlentrack \"" + request.Name + "\", endereço " + std::to_string(request.Address) +
          ", lido em " + when + "\n";
  text += DumpOutcomeText(result, request) + "\n";
  text += "Área\tEndereço\tHex\tDecimal\n";
  auto lines = [&](DumpArea area, const std::vector<uint16_t>& words) {
    const std::string name = DumpAreaName(area);
    // The index restarts for each area, matching the addresses shown in the table.
    for (size_t i = 0; i < words.size(); ++i) {
      text += name;
      text += '\t';
      text += std::to_string(i);
      text += '\t';
      text += HexWord(words[i]);
      text += '\t';
      text += std::to_string(words[i]);
      text += '\n';
    }
  };
  lines(DumpArea::Calibration, result.Calibration);
  lines(DumpArea::Memory, result.Memory);
  return text;
}

}  // namespace ostrevia
