// "Vextrano": remote I/O module, 8 analog inputs and the digital input and output images,
// one block of 10 registers from register 100.
#include "common/driver_table.h"

namespace {
using ostrevia_driver::Channel;
using ostrevia_driver::InputTypeName;

constexpr Channel kChannels[] = {
    {"Entrada Analógica 1", 0}, {"Entrada Analógica 2", 1}, {"Entrada Analógica 3", 2},
    {"Entrada Analógica 4", 3}, {"Entrada Analógica 5", 4}, {"Entrada Analógica 6", 5},
    {"Entrada Analógica 7", 6}, {"Entrada Analógica 8", 7}, {"Entradas Digitais", 8},
    {"Saídas Digitais", 9},
};

constexpr InputTypeName kInputTypes[] = {
    {0, "0-10 V"}, {1, "0-5 V"}, {2, "0-20 mA"}, {3, "4-20 mA"},
};

constexpr ostrevia_driver::DriverTable kTable = {
    3, 100, kChannels, 10, kInputTypes, sizeof kInputTypes / sizeof kInputTypes[0], "Não definido",
};
}  // namespace

OSTREVIA_DRIVER_ENTRY_POINTS(kTable)
