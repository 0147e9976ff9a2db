#pragma once
#include <string>
#include <string_view>

namespace ostrevia {

// Replaces each of "/", "|", "<", ">", "?" and "*" of a proposed file name by "_"; nothing else changes.
std::string RepairFileName(std::string_view name);

}  // namespace ostrevia
