// ostrevia-cli logger-info: a data logger's firmware version, tag, channel enables, and each channel's
// input type, tag, unit and decimal places, read with the information reads the pen set-up uses.
#include <array>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "app/network_lock.h"
#include "cli/command.h"
#include "cli/device_cli.h"
#include "collect/logger_config.h"
#include "devices/device_reads.h"
#include "devices/driver_interface.h"
#include "link/modbus_rtu.h"
#include "link/serial_link.h"

namespace ostrevia::cli {
namespace {

constexpr const char* kUsage = "logger-info --port PORT --baud B --address A [--type TYPE] [--timeout MS]";

int Run(const std::vector<std::string>& args) {
  DeviceOptions options;
  options.type = "Murlentrack";
  std::string problem;
  if (!ParseDeviceOptions(args, {"port", "baud", "address"}, options, problem))
    return UsageError("logger-info", kUsage, problem);
  if (!OpenDeviceLink(options, problem)) {
    std::fprintf(stderr, "ostrevia-cli logger-info: %s\n", problem.c_str());
    return 2;
  }

  Device logger;
  logger.Name = "cli";
  logger.TypeName = options.type;
  logger.SlaveAddress = options.address;
  int failures = 0;
  auto failedRead = [&](const char* what) {
    std::printf("%s: read failed, status %d\n", what, CommStatus);
    ++failures;
  };
  {
    std::lock_guard lock(NetworkLock());
    std::string text;
    if (ReadFirmwareVersion(logger, text) == 0) {
      std::printf("firmware %s\n", text.c_str());
    } else {
      failedRead("firmware");
    }
    if (ReadDeviceTag(logger, text) == 0) {
      std::printf("tag \"%s\"\n", text.c_str());
    } else {
      failedRead("tag");
    }
    std::array<bool, 8> enabled{};
    if (ReadChannelEnables(logger, enabled) == 1) {
      std::printf("enabled");
      for (bool on : enabled) std::printf(" %d", on ? 1 : 0);
      std::printf("\n");
    } else {
      failedRead("enabled");
    }
    // Registers 152..199: the range decimals, the decimal points and the firmware, from which a channel
    // gets the decimals the collection gives it.
    std::array<uint16_t, 48> decimalRegisters{};
    const bool decimalsRead = ReadLoggerRegisters(logger, 152, 48, decimalRegisters.data());
    if (!decimalsRead) failedRead("decimals");
    for (int b = 0; b < 8; ++b) {
      const std::string what = "channel " + std::to_string(b + 1);
      int code = 0, decimals = 0;
      std::string tag, unit;
      if (ReadChannelInputType(logger, b, code) != 0) {
        failedRead(what.c_str());
        continue;
      }
      if (ReadChannelTagUnit(logger, b, tag, unit, decimals) != 0) {
        failedRead(what.c_str());
        continue;
      }
      LoggerChannelConfig channel;
      channel.inputType = static_cast<uint8_t>(code);
      channel.rangeDecimals = static_cast<uint8_t>(decimals);
      channel.decimalPoint = (decimalRegisters[154 - 152] >> b) & 1;
      if (decimalsRead) decimals = ChannelDecimals(channel, decimalRegisters[199 - 152]);
      const std::string input = DriverInputTypeName(options.type, code).value_or("");
      std::printf("%s: input %d \"%s\", tag \"%s\", unit \"%s\", decimals %d\n", what.c_str(), code, input.c_str(),
                  tag.c_str(), unit.c_str(), decimals);
    }
  }
  DDM_CloseDriver();
  return failures == 0 ? 0 : 1;
}

const CliCommand kLoggerInfo{"logger-info", kUsage, Run};
const RegisterCommand kRegister(kLoggerInfo);

}  // namespace
}  // namespace ostrevia::cli
