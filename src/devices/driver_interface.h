#pragma once
// Device driver libraries. The program knows no device model by itself: each device type is described
// by a shared library named after the type ("Vextrano_QC" -> "Vextrano_QC.so") that exports the DV_*
// entry points. The operations below ask the library of a type by its name and give fixed results when
// the library or one of its entries is missing; none of them shows a message.
//
// Libraries are looked up only in the program's drivers folders (drivers/ beside the executable, or
// <prefix>/lib/ostrevia/drivers when installed) and in the absolute folders named by the colon-separated
// OSTREVIA_DRIVER_PATH, and are loaded by absolute path. The working directory is never searched, and
// a type name that is not a plain file name (a "/" in it, "." or "..") names no library, so neither a
// stray file nor a crafted network table can make the program load code from elsewhere.
// A library, once loaded, stays loaded until the program ends. All operations are thread-safe.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrevia {

// Size of a device's channel arrays: a channel count is limited to it.
inline constexpr int kMaxChannels = 21;
// Text buffers handed to a library hold this many bytes, the terminating zero included.
inline constexpr std::size_t kDriverTextSize = 72;
// File-name suffix of a driver library.
inline constexpr std::string_view kDriverSuffix = ".so";

// Number of channels of the type: -1 when its library or the entry is missing; otherwise the
// library's answer limited to 0..kMaxChannels.
int DriverChannelCount(std::string_view type);

// Parameter text k of the type (k = 0: the number of parameters as decimal text; 1..n: the name of
// parameter k). nullopt when the library or the entry is missing (the caller's text stays as it was).
std::optional<std::string> DriverParamText(std::string_view type, int k);

// Parameter text 0 as a number: -1 when missing; a text that is not a number counts as 0; limited to
// 0..kMaxChannels.
int DriverParamCount(std::string_view type);

// First holding register of the value block, register offset of a named parameter, and the Modbus
// function code that reads the values; each -1 when the library or the entry is missing.
int DriverInitReg(std::string_view type);
int DriverOffsetReg(std::string_view type, std::string_view param);
int DriverCommandType(std::string_view type);

// Display name of an input-type code: the empty text when the library cannot be loaded; nullopt when
// only the entry is missing (the caller's text stays as it was).
std::optional<std::string> DriverInputTypeName(std::string_view type, int code);

// True when the library of the type can be loaded.
bool DriverAvailable(std::string_view type);

// The installed device types: every "<name>.so" of the drivers folders, folder by folder and by name
// within a folder, whose library exports DV_IsOstreviaDLL answering non-zero. A name whose library an
// earlier folder already loads is not considered again (that earlier file is the one the operations use).
std::vector<std::string> InstalledDeviceTypes();

// Absolute path of the library that serves the type, when one can be loaded.
std::optional<std::string> DriverLibraryPath(std::string_view type);

// A type name names a library only when it is a plain file name.
bool IsValidDeviceTypeName(std::string_view type);

// The folders searched, in order.
std::vector<std::string> DriverFolders();
// The folders searched by default: the program's own, then OSTREVIA_DRIVER_PATH (absolute entries only).
std::vector<std::string> DefaultDriverFolders();
// Replaces the folders searched (tests; relative entries are dropped); UseDefaultDriverFolders goes back.
void SetDriverFolders(std::vector<std::string> folders);
void UseDefaultDriverFolders();

}  // namespace ostrevia
