// "K740_HUM": temperature and humidity controller. Registers 1 and 2 hold the two process values,
// 3 and 4 their setpoints, 5 and 6 the alarm states; it is read as two blocks (1..2, then 3..6).
#include "common/driver_table.h"

namespace {
using ostrevia_driver::Channel;
using ostrevia_driver::InputTypeName;

constexpr Channel kChannels[] = {
    {"Temperatura", 0},
    {"Umidade", 1},
    {"Setpoint Temperatura", 2},
    {"Setpoint Umidade", 3},
};

constexpr InputTypeName kInputTypes[] = {
    {0, "Pt100"}, {1, "Termopar J"}, {2, "Termopar K"}, {3, "Sensor de Umidade 4-20 mA"},
    {4, "Sensor de Umidade 0-10 V"},
};

constexpr ostrevia_driver::DriverTable kTable = {
    3, 1, kChannels, 4, kInputTypes, sizeof kInputTypes / sizeof kInputTypes[0], "Não definido",
};
}  // namespace

OSTREVIA_DRIVER_ENTRY_POINTS(kTable)
