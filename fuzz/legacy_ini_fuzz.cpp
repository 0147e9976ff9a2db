// Bytes as a legacy Ostrevia.ini: read every key the migration reads, without fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/legacy_ini.h"

// One parse of the input serves all the lookups, whose results are dropped because only a crash or
// sanitizer report counts as failure. The integer parser also gets the raw input, so it meets
// arbitrary text even when no key is found.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ostrevia::LegacyIni ini = ostrevia::LegacyIni::FromText(bytes);
  ini.ReadInteger("Preferencias", "Grafico", 0xFFFFFF);
  ini.ReadBool("Preferencias", "Escala", false);
  ini.ReadString("Communication", "Baud", "9600");
  ostrevia::ParseLegacyInteger(ini.ReadString("Communication", "Timeout", "150"));
  ostrevia::ParseLegacyInteger(bytes);
  for (int row = 1; row <= 64; ++row) ini.ReadString("Communication", "Label" + std::to_string(row), "");
  return 0;
}
