// ostrevia-cli collect: a data logger's memory downloaded into a history file, as the collect command
// shows it and the save command stores it.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/ole_datetime.h"
#include "cli/command.h"
#include "collect/collect_session.h"
#include "collect/collect_texts.h"
#include "devices/driver_interface.h"
#include "history/legacy_writer.h"
#include "link/port_map.h"
#include "link/serial_link.h"

namespace ostrevia::cli {
namespace {

constexpr const char* kLoggerType = "Murlentrack";
constexpr const char* kUsage =
    "collect --port PORT --baud B --address A [--erase] OUT.hst   download the data logger at address A into a "
    "history file; --erase clears the logger's memory once the file is written";

int Usage(const std::string& problem) {
  std::fprintf(stderr, "ostrevia-cli collect: %s\nusage: ostrevia-cli %s\n", problem.c_str(), kUsage);
  return 2;
}

bool ParseNumber(const std::string& text, unsigned long low, unsigned long high, unsigned long* out) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long value = std::strtoul(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < low || value > high) return false;
  *out = value;
  return true;
}

int Run(const std::vector<std::string>& args) {
  std::string port, baudText, addressText, out;
  bool erase = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--erase") {
      erase = true;
    } else if (a == "--port" || a == "--baud" || a == "--address") {
      if (i + 1 >= args.size()) return Usage(a + " needs a value");
      (a == "--port" ? port : a == "--baud" ? baudText : addressText) = args[++i];
    } else if (a.rfind("-", 0) == 0) {
      return Usage("unknown option " + a);
    } else if (out.empty()) {
      out = a;
    } else {
      return Usage("one output file only, not also \"" + a + "\"");
    }
  }
  if (port.empty()) return Usage("--port is required");
  if (baudText.empty()) return Usage("--baud is required");
  if (addressText.empty()) return Usage("--address is required");
  if (out.empty()) return Usage("the output file is required");
  unsigned long baud = 0, address = 0;
  static const unsigned long kBauds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
  bool known = false;
  if (ParseNumber(baudText, 1, 115200, &baud))
    for (unsigned long b : kBauds) known = known || b == baud;
  if (!known) return Usage("--baud takes one of 1200 2400 4800 9600 19200 38400 57600 115200, not \"" + baudText + "\"");
  if (!ParseNumber(addressText, 1, 247, &address))
    return Usage("--address takes a number from 1 to 247, not \"" + addressText + "\"");
  if (!DriverAvailable(kLoggerType)) {
    std::fprintf(stderr, "ostrevia-cli collect: the %s driver is not installed\n", kLoggerType);
    return 2;
  }

  Device logger;
  logger.Name = kLoggerType;
  logger.TypeName = kLoggerType;
  logger.SlaveAddress = static_cast<uint8_t>(address);
  SerialLink& link = Link();
  link.line.StopBits = StopBitsForParity(link.line.Parity);
  const uint16_t baudField = static_cast<uint16_t>(baud);  // 115200 travels truncated, as the settings keep it
  auto openLink = [&] {
    const auto number = ParsePortName(port);
    return number ? DDM_OpenDriver(static_cast<uint8_t>(*number), baudField) : link.OpenDriverPath(port, baudField);
  };

  // The file is written before the erase ends, so that the logger forgets nothing the file lacks.
  bool saved = false;
  std::string saveError;
  auto save = [&](const Device& record) {
    saved = WriteLegacyHistoryFile(out, record, &saveError);
    return saved;
  };
  DownloadOptions options;
  options.erase = erase;
  if (erase) options.beforeEraseEnd = save;
  Device record;
  const CollectOutcome outcome = CollectLogger(logger, record, nullptr, openLink, options);
  if (!outcome.linkOpen) {
    std::fprintf(stderr, "ostrevia-cli collect: cannot open %s: %s\n", port.c_str(), outcome.linkError.c_str());
    return 2;
  }
  std::printf("result %d\n", outcome.result);
  if (outcome.result != kCollectDone) {
    std::printf("%s\n", CollectFailureMessage(DefaultCollectTexts(), outcome.result, record.LastError).c_str());
    return 1;
  }
  if (!erase) save(record);
  if (!saved) {
    std::fprintf(stderr, "ostrevia-cli collect: %s\n", saveError.c_str());
    return 1;
  }
  uint32_t points = 0;
  for (uint32_t count : record.SampleCount) points = std::max(points, count);
  std::printf("%s: %u channels, %u points each, %s to %s\n", out.c_str(), record.ChannelCount, points,
              DateTimeToText(record.FirstTime).c_str(), DateTimeToText(record.LastTime).c_str());
  if (erase && !outcome.erase.done) {
    std::fprintf(stderr, "ostrevia-cli collect: the logger's memory was not erased (status %d)\n", outcome.erase.status);
    return 3;
  }
  if (erase) std::printf("memory erased\n");
  return 0;
}

const CliCommand kCollect{"collect", kUsage, Run};
const RegisterCommand kRegister(kCollect);

}  // namespace
}  // namespace ostrevia::cli
