#pragma once
// The sample arrays of a history record read from a file: sized against the memory the machine can
// still give (a sparse or damaged file may claim far more samples than fit), and backed by transparent
// huge pages, whose fewer page faults make filling large arrays much faster.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "devices/device.h"

namespace ostrevia {

// The "MemAvailable:" figure of a meminfo text, in bytes; nullopt when it holds none.
std::optional<uint64_t> MemAvailableOf(std::string_view meminfo);

// The bytes this process can still take: the machine's available memory (the meminfo file's
// MemAvailable), and no more than the address-space limit leaves; UINT64_MAX when neither is known.
uint64_t AvailableMemory();
// The meminfo file AvailableMemory reads ("/proc/meminfo"); tests give their own.
void UseMemInfoFile(std::string path);

// AllocateStorage for a record about to be filled from a file, its large arrays asking for huge
// pages and, above 64 MiB in all, filled by a few threads side by side (filling fresh memory is bound
// by what one core can write). Throws std::bad_alloc, allocating nothing, when the arrays would not
// fit in AvailableMemory.
void AllocateSampleArrays(Device& record, std::span<const uint32_t> counts, bool alarms);

}  // namespace ostrevia
