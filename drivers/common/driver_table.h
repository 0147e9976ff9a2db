#pragma once
// Shared body of every device driver library. A driver describes its type in one DriverTable and
// expands OSTREVIA_DRIVER_ENTRY_POINTS(table) once; that defines the DV_* functions with C linkage.
// Everything else in the library stays hidden (visibility preset and version script).
#include <cstdio>
#include <cstring>

namespace ostrevia_driver {

// Text buffers handed in by the program hold 72 bytes.
constexpr std::size_t kTextSize = 72;

struct Channel {
  const char* name;  // UTF-8
  int offset;        // registers from the first register of the value block
};

struct InputTypeName {
  int code;
  const char* name;
};

struct DriverTable {
  int function;        // Modbus function code that reads the values
  int first_register;  // first holding register of the value block
  const Channel* channels;
  int channel_count;
  const InputTypeName* input_types;
  int input_type_count;
  const char* unknown_input_type;  // name of a code the table does not list
};

inline void WriteText(char* buffer, const char* text) {
  if (buffer == nullptr) return;
  std::snprintf(buffer, kTextSize, "%s", text);
}

inline void GetDeviceParam(const DriverTable& table, int k, char* buffer) {
  if (k == 0) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", table.channel_count);
    WriteText(buffer, number);
  } else if (k >= 1 && k <= table.channel_count) {
    WriteText(buffer, table.channels[k - 1].name);
  } else {
    WriteText(buffer, "");
  }
}

inline int GetOffSetReg(const DriverTable& table, const char* name) {
  if (name == nullptr) return -1;
  for (int i = 0; i < table.channel_count; ++i) {
    if (std::strcmp(table.channels[i].name, name) == 0) return table.channels[i].offset;
  }
  return -1;
}

inline void GetInputType(const DriverTable& table, int code, char* buffer) {
  for (int i = 0; i < table.input_type_count; ++i) {
    if (table.input_types[i].code == code) {
      WriteText(buffer, table.input_types[i].name);
      return;
    }
  }
  WriteText(buffer, table.unknown_input_type);
}

}  // namespace ostrevia_driver

#define OSTREVIA_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

#define OSTREVIA_DRIVER_ENTRY_POINTS(table)                                                                 \
  OSTREVIA_DRIVER_EXPORT unsigned char DV_IsOstreviaDLL() { return 1; }                                  \
  OSTREVIA_DRIVER_EXPORT int DV_GetDeviceChannelsNumber() { return (table).channel_count; }              \
  OSTREVIA_DRIVER_EXPORT void DV_GetDeviceParam(int k, char* buffer) {                                   \
    ostrevia_driver::GetDeviceParam((table), k, buffer);                                                 \
  }                                                                                                      \
  OSTREVIA_DRIVER_EXPORT int DV_GetInitReg() { return (table).first_register; }                          \
  OSTREVIA_DRIVER_EXPORT int DV_GetOffSetReg(const char* name) {                                         \
    return ostrevia_driver::GetOffSetReg((table), name);                                                 \
  }                                                                                                      \
  OSTREVIA_DRIVER_EXPORT int DV_GetCommandType(int) { return (table).function; }                         \
  OSTREVIA_DRIVER_EXPORT void DV_GetInputType(int code, char* buffer) {                                  \
    ostrevia_driver::GetInputType((table), code, buffer);                                                \
  }
