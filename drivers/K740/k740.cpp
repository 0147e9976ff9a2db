// "K740": single-loop temperature controller. It answers reads of one register at a time, so each
// channel is read on its own: registers 1 (process value), 2 (setpoint) and 5 (control output).
#include "common/driver_table.h"

namespace {
using ostrevia_driver::Channel;
using ostrevia_driver::InputTypeName;

constexpr Channel kChannels[] = {
    {"Temperatura", 0},
    {"Setpoint", 1},
    {"Saída de Controle", 4},
};

constexpr InputTypeName kInputTypes[] = {
    {0, "Termopar J"}, {1, "Termopar K"}, {2, "Termopar T"}, {3, "Termopar N"}, {4, "Termopar R"},
    {5, "Termopar S"}, {6, "Pt100"},      {7, "4-20 mA"},    {8, "0-50 mV"},    {9, "0-5 V"},
};

constexpr ostrevia_driver::DriverTable kTable = {
    3, 1, kChannels, 3, kInputTypes, sizeof kInputTypes / sizeof kInputTypes[0], "Não definido",
};
}  // namespace

OSTREVIA_DRIVER_ENTRY_POINTS(kTable)
