// "Murlentrack": the 8-channel data logger. Live values of channels 1..8 in registers 0..7.
#include "common/driver_table.h"

namespace {
using ostrevia_driver::Channel;
using ostrevia_driver::InputTypeName;

constexpr Channel kChannels[] = {
    {"Canal 1", 0}, {"Canal 2", 1}, {"Canal 3", 2}, {"Canal 4", 3},
    {"Canal 5", 4}, {"Canal 6", 5}, {"Canal 7", 6}, {"Canal 8", 7},
};

// Low 5 bits of a channel register. Codes 9..17 are the sensors of 0..8 wired to the external
// cold-junction terminal; 18 and 19 are the linear inputs whose decimal places the logger keeps.
constexpr InputTypeName kInputTypes[] = {
    {0, "Termopar J"},
    {1, "Termopar K"},
    {2, "Termopar T"},
    {3, "Termopar E"},
    {4, "Termopar N"},
    {5, "Termopar R"},
    {6, "Termopar S"},
    {7, "Termopar B"},
    {8, "Pt100"},
    {9, "Termopar J (JF externa)"},
    {10, "Termopar K (JF externa)"},
    {11, "Termopar T (JF externa)"},
    {12, "Termopar E (JF externa)"},
    {13, "Termopar N (JF externa)"},
    {14, "Termopar R (JF externa)"},
    {15, "Termopar S (JF externa)"},
    {16, "Termopar B (JF externa)"},
    {17, "Pt100 (3 fios)"},
    {18, "Linear 4-20 mA"},
    {19, "Linear 0-50 mV"},
    {20, "Desligado"},
};

constexpr ostrevia_driver::DriverTable kTable = {
    3, 0, kChannels, 8, kInputTypes, sizeof kInputTypes / sizeof kInputTypes[0], "Não definido",
};
}  // namespace

OSTREVIA_DRIVER_ENTRY_POINTS(kTable)
