// "K74x_LOP": two-loop controller. One block of 6 registers from register 512, the two loops
// interleaved: process values at words 0 and 1, setpoints at 2 and 3, outputs at 4 and 5.
#include "common/driver_table.h"

namespace {
using ostrevia_driver::Channel;
using ostrevia_driver::InputTypeName;

constexpr Channel kChannels[] = {
    {"Temperatura Laço 1", 0}, {"Setpoint Laço 1", 2}, {"Saída Laço 1", 4},
    {"Temperatura Laço 2", 1}, {"Setpoint Laço 2", 3}, {"Saída Laço 2", 5},
};

constexpr InputTypeName kInputTypes[] = {
    {0, "Termopar J"}, {1, "Termopar K"}, {2, "Termopar T"}, {3, "Termopar N"}, {4, "Termopar R"},
    {5, "Termopar S"}, {6, "Pt100"},      {7, "4-20 mA"},    {8, "0-50 mV"},    {9, "0-5 V"},
};

constexpr ostrevia_driver::DriverTable kTable = {
    3, 512, kChannels, 6, kInputTypes, sizeof kInputTypes / sizeof kInputTypes[0], "Não definido",
};
}  // namespace

OSTREVIA_DRIVER_ENTRY_POINTS(kTable)
