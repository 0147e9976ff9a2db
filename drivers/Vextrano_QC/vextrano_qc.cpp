// "Vextrano_QC": remote I/O module with 4 analog inputs (16-bit words 0..3 of its block) and 4 pulse
// counters (32-bit, high word first, at words 10, 12, 14 and 16). The block starts at register 200.
#include "common/driver_table.h"

namespace {
using ostrevia_driver::Channel;
using ostrevia_driver::InputTypeName;

constexpr Channel kChannels[] = {
    {"Entrada Analógica 1", 0}, {"Entrada Analógica 2", 1}, {"Entrada Analógica 3", 2},
    {"Entrada Analógica 4", 3}, {"Contador 1", 10},         {"Contador 2", 12},
    {"Contador 3", 14},         {"Contador 4", 16},
};

constexpr InputTypeName kInputTypes[] = {
    {0, "0-10 V"}, {1, "0-5 V"}, {2, "0-20 mA"}, {3, "4-20 mA"}, {8, "Contador de Pulsos"},
};

constexpr ostrevia_driver::DriverTable kTable = {
    3, 200, kChannels, 8, kInputTypes, sizeof kInputTypes / sizeof kInputTypes[0], "Não definido",
};
}  // namespace

OSTREVIA_DRIVER_ENTRY_POINTS(kTable)
