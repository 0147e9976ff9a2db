/*
 * Gives simulated devices their fallback answers and turns a type name into a factory for the
 * matching device. A caller looks the name up in the constant table, then calls the entry's
 * function with a slave address and owns the device it returns.
 */
#include <array>

#include "generic_device.h"
#include "logger_device.h"
#include "models_devices.h"

namespace ostrevia::sim {

// A request kind that a model does not override is refused here with an exception code, and the
// output buffer stays untouched.
uint8_t SimDevice::ReadHolding(uint16_t, uint16_t, double, uint16_t*) { return kIllegalFunction; }
uint8_t SimDevice::WriteCoil(uint16_t, bool) { return kIllegalFunction; }
uint8_t SimDevice::WriteRegister(uint16_t, uint16_t) { return kIllegalFunction; }
uint8_t SimDevice::ReadCalibration(uint16_t, uint16_t*) { return kIllegalFunction; }
uint8_t SimDevice::WriteCalibration(uint16_t, uint16_t) { return kIllegalFunction; }
uint8_t SimDevice::ReadMemory(uint32_t, uint32_t, uint16_t*) { return kIllegalFunction; }

namespace {

// Gives a device class a plain function of the address, so its pointer fits the table beside the
// other factories.
template <class T>
std::unique_ptr<SimDevice> Make(uint8_t address) {
  return std::make_unique<T>(address);
}

const std::array kModels = {
    DeviceModel{"generic", "1000 holding registers (0..9 move), 1000 coils", &Make<GenericDevice>},
    DeviceModel{"Murlentrack", "8-channel data logger with acquisition memory", &Make<LoggerDevice>},
    DeviceModel{"Vextrano", "remote I/O module: 8 analog inputs, digital inputs and outputs", &MakeVextrano},
    DeviceModel{"Vextrano_QC", "remote I/O module: 4 analog inputs, 4 32-bit pulse counters", &MakeVextranoQc},
    DeviceModel{"K740", "temperature controller, one register per read", &MakeK740},
    DeviceModel{"K740_HUM", "temperature and humidity controller", &MakeK740Hum},
    DeviceModel{"K74x_LOP", "two-loop controller", &MakeK74xLop},
};

}  // namespace

std::span<const DeviceModel> DeviceModels() { return kModels; }

// The match is exact and case-sensitive, so "K740" never finds "K740_HUM". The pointer refers to
// the static table and must not be freed; an unknown type gives null.
const DeviceModel* FindDeviceModel(std::string_view type) {
  for (const auto& model : kModels)
    if (model.type == type) return &model;
  return nullptr;
}

}  // namespace ostrevia::sim
