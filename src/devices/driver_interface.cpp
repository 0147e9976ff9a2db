/*
 * Answers questions about a device type by finding its shared library, resolving the exported
 * entry points once and calling them. A query goes through Find, which checks the name, walks the
 * folders in order and has LoadLocked open the file; the query then calls the entry it needs, or
 * returns a fixed fallback when the library or the pointer is null. One registry holds the folder
 * list, the open libraries and the lookup cache under a single mutex. Helpers ending in Locked
 * expect the caller to hold that mutex, which is not recursive. It is released before a driver's
 * entry is called.
 */
#include "devices/driver_interface.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

namespace ostrevia {
namespace {

namespace fs = std::filesystem;

using IsOstreviaDllFn = unsigned char (*)();
using ChannelsNumberFn = int (*)();
using DeviceParamFn = void (*)(int, char*);
using InitRegFn = int (*)();
using OffsetRegFn = int (*)(const char*);
using CommandTypeFn = int (*)(int);
using InputTypeFn = void (*)(int, char*);

// One loaded library and its entry points (null where the library lacks one).
struct Library {
  void* handle = nullptr;
  IsOstreviaDllFn is_ostrevia_dll = nullptr;
  ChannelsNumberFn channels_number = nullptr;
  DeviceParamFn device_param = nullptr;
  InitRegFn init_reg = nullptr;
  OffsetRegFn offset_reg = nullptr;
  CommandTypeFn command_type = nullptr;
  InputTypeFn input_type = nullptr;
};

// The two maps live by different rules: by_path owns the libraries and keeps them, while by_type
// only borrows pointers and is emptied when the folder list changes. The transparent std::less<>
// lets by_type be searched with a string_view.
struct Registry {
  std::mutex mutex;
  // False means the defaults still have to be worked out. An empty folders vector could not signal
  // this, because SetDriverFolders may leave the list empty.
  bool folders_set = false;
  std::vector<std::string> folders;
  // Loaded libraries by absolute path; never unloaded, so pointers into the map stay valid.
  std::map<std::string, std::unique_ptr<Library>, std::less<>> by_path;
  // Type name -> library found for it in the current folders.
  std::map<std::string, const Library*, std::less<>> by_type;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// dlsym gives null for a name the library does not export; the cast keeps the null, and the query
// functions test for it.
template <typename Fn>
Fn Entry(void* handle, const char* name) {
  return reinterpret_cast<Fn>(dlsym(handle, name));
}

// readlink writes no terminating zero, so the text is built from the returned length. An empty
// result means the link could not be read, and the caller then adds no program folders.
std::string ExecutableFolder() {
  std::array<char, 4096> buffer{};
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return {};
  return fs::path(std::string(buffer.data(), static_cast<std::size_t>(length))).parent_path().string();
}

// Normalising is purely textual, so "/opt/x/bin/../lib" becomes "/opt/x/lib" without touching the
// disk. Equal spellings matter because by_path is keyed by the path text.
std::vector<std::string> AbsoluteOnly(std::vector<std::string> folders) {
  std::erase_if(folders, [](const std::string& folder) { return folder.empty() || folder.front() != '/'; });
  for (auto& folder : folders) folder = fs::path(folder).lexically_normal().string();
  return folders;
}

const std::vector<std::string>& FoldersLocked(Registry& registry) {
  if (!registry.folders_set) {
    registry.folders = DefaultDriverFolders();
    registry.folders_set = true;
  }
  return registry.folders;
}

// Loads the library at an absolute path (or returns the one already loaded); null when it cannot be.
const Library* LoadLocked(Registry& registry, const std::string& path) {
  // A hit avoids a second dlopen, and the pointer already handed out for this path stays the one
  // in use.
  if (auto found = registry.by_path.find(path); found != registry.by_path.end()) return found->second.get();
  // RTLD_NOW makes a library with unresolved functions fail here instead of at its first call.
  // RTLD_LOCAL keeps the DV_* names, which are the same in every driver, out of the global symbol
  // scope.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  auto library = std::make_unique<Library>();
  library->handle = handle;
  library->is_ostrevia_dll = Entry<IsOstreviaDllFn>(handle, "DV_IsOstreviaDLL");
  library->channels_number = Entry<ChannelsNumberFn>(handle, "DV_GetDeviceChannelsNumber");
  library->device_param = Entry<DeviceParamFn>(handle, "DV_GetDeviceParam");
  library->init_reg = Entry<InitRegFn>(handle, "DV_GetInitReg");
  library->offset_reg = Entry<OffsetRegFn>(handle, "DV_GetOffSetReg");
  library->command_type = Entry<CommandTypeFn>(handle, "DV_GetCommandType");
  library->input_type = Entry<InputTypeFn>(handle, "DV_GetInputType");
  const Library* result = library.get();
  registry.by_path.emplace(path, std::move(library));
  return result;
}

bool IsRegularFile(const fs::path& path) {
  // The error_code overload reports a missing or unreadable path as false instead of throwing.
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// The library serving a type: the first file "<type>.so" of the folders that loads. Failures are not
// remembered, so a library installed later is found.
const Library* Find(std::string_view type, std::string* path_out = nullptr) {
  if (!IsValidDeviceTypeName(type)) return nullptr;
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  // The cache holds no path, so a caller that wants one walks the folders again; a library already
  // open is then found through by_path.
  if (auto found = registry.by_type.find(type); found != registry.by_type.end() && path_out == nullptr) {
    return found->second;
  }
  const std::string file_name = std::string(type) + std::string(kDriverSuffix);
  for (const auto& folder : FoldersLocked(registry)) {
    const fs::path path = fs::path(folder) / file_name;
    if (!IsRegularFile(path)) continue;
    // A file that exists but does not load does not end the search; the next folder gets its turn.
    if (const Library* library = LoadLocked(registry, path.string())) {
      registry.by_type.insert_or_assign(std::string(type), library);
      if (path_out != nullptr) *path_out = path.string();
      return library;
    }
  }
  return nullptr;
}

// For example, -5 becomes 0 and 30 becomes 21.
int LimitChannelCount(int count) { return std::clamp(count, 0, kMaxChannels); }

// The zeroed buffer makes an entry that writes nothing yield an empty text, and the forced last
// zero ends the string after at most 71 characters.
std::string CallWithBuffer(void (*entry)(int, char*), int argument) {
  std::array<char, kDriverTextSize> buffer{};
  entry(argument, buffer.data());
  buffer.back() = '\0';
  return std::string(buffer.data());
}

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

bool IsValidDeviceTypeName(std::string_view type) {
  if (type.empty() || type == "." || type == "..") return false;
  // With the three characters of ".so" this allows names of up to 252 characters, keeping the file
  // name within the usual 255-byte limit.
  if (type.size() + kDriverSuffix.size() > 255) return false;
  // An embedded zero would cut the path short at c_str(), so another file than the one named would
  // be opened.
  return type.find('/') == std::string_view::npos && type.find('\0') == std::string_view::npos;
}

std::vector<std::string> DefaultDriverFolders() {
  std::vector<std::string> folders;
  const std::string program_folder = ExecutableFolder();
  if (!program_folder.empty()) {
    folders.push_back(program_folder + "/drivers");
    folders.push_back(program_folder + "/../lib/ostrevia/drivers");
  }
  if (const char* extra = std::getenv("OSTREVIA_DRIVER_PATH")) {
    std::string_view rest = extra;
    // An empty piece, as in "/a::/b", is added here and dropped by AbsoluteOnly below. The break
    // handles the last piece, which has no colon after it.
    while (!rest.empty()) {
      const auto colon = rest.find(':');
      folders.emplace_back(rest.substr(0, colon));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  folders = AbsoluteOnly(std::move(folders));
  std::vector<std::string> unique;
  // The first occurrence is kept, so search priority is unchanged. Comparing comes after
  // normalising, so two spellings of one folder can match.
  for (auto& folder : folders) {
    if (std::find(unique.begin(), unique.end(), folder) == unique.end()) unique.push_back(std::move(folder));
  }
  return unique;
}

std::vector<std::string> DriverFolders() {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  return FoldersLocked(registry);
}

void SetDriverFolders(std::vector<std::string> folders) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.folders = AbsoluteOnly(std::move(folders));
  registry.folders_set = true;
  // The cached answers came from the old folders. by_path is kept, so a library found again under
  // the same path is reused.
  registry.by_type.clear();
}

void UseDefaultDriverFolders() {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  // The list is rebuilt at the next lookup, which reads OSTREVIA_DRIVER_PATH afresh.
  registry.folders_set = false;
  registry.by_type.clear();
}

int DriverChannelCount(std::string_view type) {
  const Library* library = Find(type);
  if (library == nullptr || library->channels_number == nullptr) return -1;
  return LimitChannelCount(library->channels_number());
}

std::optional<std::string> DriverParamText(std::string_view type, int k) {
  const Library* library = Find(type);
  if (library == nullptr || library->device_param == nullptr) return std::nullopt;
  return CallWithBuffer(library->device_param, k);
}

int DriverParamCount(std::string_view type) {
  const auto text = DriverParamText(type, 0);
  if (!text) return -1;
  // from_chars skips no leading blanks, hence the trimming.
  const std::string_view digits = Trimmed(*text);
  int count = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  // The whole text must be consumed: " 12 " gives 12, while "12x", an empty text or a number too
  // large for int gives 0.
  if (error != std::errc() || end != digits.data() + digits.size()) return 0;
  return LimitChannelCount(count);
}

int DriverInitReg(std::string_view type) {
  const Library* library = Find(type);
  if (library == nullptr || library->init_reg == nullptr) return -1;
  return library->init_reg();
}

int DriverOffsetReg(std::string_view type, std::string_view param) {
  const Library* library = Find(type);
  if (library == nullptr || library->offset_reg == nullptr) return -1;
  // A string_view need not end in a zero, which the library's char pointer argument requires.
  const std::string name(param);
  return library->offset_reg(name.c_str());
}

int DriverCommandType(std::string_view type) {
  const Library* library = Find(type);
  if (library == nullptr || library->command_type == nullptr) return -1;
  return library->command_type(0);
}

std::optional<std::string> DriverInputTypeName(std::string_view type, int code) {
  const Library* library = Find(type);
  if (library == nullptr) return std::string();
  if (library->input_type == nullptr) return std::nullopt;
  return CallWithBuffer(library->input_type, code);
}

bool DriverAvailable(std::string_view type) { return Find(type) != nullptr; }

std::optional<std::string> DriverLibraryPath(std::string_view type) {
  std::string path;
  if (Find(type, &path) == nullptr) return std::nullopt;
  return path;
}

std::vector<std::string> InstalledDeviceTypes() {
  std::vector<std::string> types;
  std::vector<std::string> seen;
  // DriverFolders returns a copy, so the mutex is free during the directory scan and can be taken
  // again below.
  for (const auto& folder : DriverFolders()) {
    std::vector<std::string> names;
    std::error_code error;
    // A folder that cannot be opened sets error and is passed over; a failure while advancing ends
    // that folder's scan but keeps the names gathered so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      const std::string file_name = it->path().filename().string();
      // The size test drops a file called just ".so", which would leave an empty type name.
      if (file_name.size() <= kDriverSuffix.size() || !file_name.ends_with(kDriverSuffix)) continue;
      std::string name = file_name.substr(0, file_name.size() - kDriverSuffix.size());
      if (IsValidDeviceTypeName(name) && IsRegularFile(it->path())) names.push_back(std::move(name));
    }
    // Directory iteration has no defined order.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
      if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
      const Library* library = nullptr;
      {
        Registry& registry = TheRegistry();
        std::lock_guard lock(registry.mutex);
        library = LoadLocked(registry, (fs::path(folder) / (name + std::string(kDriverSuffix))).string());
      }
      if (library == nullptr) continue;  // as for the operations, a later folder may serve the name
      // Recorded before the DV_IsOstreviaDLL test: a library that loads but does not identify
      // itself still hides the same name in later folders, since Find would pick it too.
      seen.push_back(name);
      if (library->is_ostrevia_dll != nullptr && library->is_ostrevia_dll() != 0) types.push_back(name);
    }
  }
  return types;
}

}  // namespace ostrevia
