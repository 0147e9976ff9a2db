// A test-only driver library whose answers are set at build time, to show how the program treats
// libraries that lack entries or answer out of range.
//   FAKE_IS_DRIVER     value of DV_IsOstreviaDLL; undefined: the entry is not exported
//   FAKE_CHANNELS      DV_GetDeviceChannelsNumber
//   FAKE_PARAM0        DV_GetDeviceParam text for k = 0
//   FAKE_BARE          only DV_IsOstreviaDLL and DV_GetDeviceChannelsNumber are exported
#include <cstdio>
#include <cstring>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
constexpr const char* kNames[] = {"Alfa", "Beta", "Gama"};
}

#ifdef FAKE_IS_DRIVER
EXPORT unsigned char DV_IsOstreviaDLL() { return FAKE_IS_DRIVER; }
#endif

EXPORT int DV_GetDeviceChannelsNumber() { return FAKE_CHANNELS; }

#ifndef FAKE_BARE
EXPORT void DV_GetDeviceParam(int k, char* buffer) {
  if (k == 0) {
    std::snprintf(buffer, 72, "%s", FAKE_PARAM0);
  } else if (k >= 1 && k <= 3) {
    std::snprintf(buffer, 72, "%s", kNames[k - 1]);
  } else {
    std::snprintf(buffer, 72, "Canal %d", k);
  }
}
EXPORT int DV_GetInitReg() { return 40; }
EXPORT int DV_GetOffSetReg(const char* name) {
  for (int i = 0; i < 3; ++i) {
    if (std::strcmp(name, kNames[i]) == 0) return 2 * i;
  }
  return -1;
}
EXPORT int DV_GetCommandType(int) { return 3; }
EXPORT void DV_GetInputType(int code, char* buffer) { std::snprintf(buffer, 72, "Tipo %d", code); }
#endif
