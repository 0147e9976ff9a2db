#pragma once
// Reads against a live device of the network: the live read of every channel's current value
// (ReadDeviceValues), the data logger's information reads, and the communication status line.
//
// Every read takes the device's slave address and its driver's read code, and makes up to three
// attempts of ReadWords, stopping at the first success; after a failure CommStatus holds the status of
// the last attempt. The link must be open, and the caller holds NetworkLock() for the whole read (the
// poll step holds it for its whole step), since the reads fill the one CMDPAR.
//
// A device whose driver is missing, or that describes nothing to read, is not read at all: the read
// fails at once without traffic and CommStatus becomes kStatusNoDriver.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/comm_status.h"
#include "devices/device.h"

namespace ostrevia {

// CommStatus after a read that sent nothing because the device's driver is missing or incomplete.
inline constexpr int16_t kStatusNoDriver = -1;
inline constexpr int kReadAttempts = 3;

// Reads every channel's current value into element 0 of its Values, stamped in Times with the time of
// reading (local time, with milliseconds). Returns 0 when the values were read, 1 when the read failed; a
// failed channel holds the no-value marker and keeps the time of its last reading. How a type is read:
//   "Vextrano_QC": one block from the first register covering every channel's words; offsets 0..3 are
//     signed 16-bit words, 10, 12, 14 and 16 unsigned 32-bit numbers (that word high, the next low, also
//     kept whole in ExactReading), any other offset leaves the value as it was;
//   "K740_HUM": block A of n / 2 words from the first register, then block B of n words from register
//     n / 2 + 1; channels 1..4 take A's first two words and B's first two (a word not read, and channels
//     5 and up, get the no-value marker);
//   "K740": one register per channel, first register + offset; a failure keeps the channels read before
//     it in this pass and marks it and the ones after it;
//   any other type: one block of n words from the first register; channel k is the word at its offset
//     (the no-value marker for an offset outside the block).
// Every other failure marks every channel. A success sets HasData.
int ReadDeviceValues(Device& device);

// Count registers (at most 125) of a data logger from start, read with its driver's code into words;
// false with CommStatus on failure.
bool ReadLoggerRegisters(const Device& device, uint32_t start, int count, uint16_t* words);

// The data logger's information reads.
// 0 and the firmware version (register 199) as "%03d"; 1 and the empty text on failure.
int ReadFirmwareVersion(const Device& device, std::string& version);
// 1 (success) with flag k - 1 = bit 7 of register 16 + k, k = 1..8; 0 with every flag clear on failure.
int ReadChannelEnables(const Device& device, std::array<bool, 8>& enabled);
// 0 and the low 5 bits of register 17 + index (0..7); 1 and code 0 on failure.
int ReadChannelInputType(const Device& device, int index, int& code);
// 0 and the 16-character tag of registers 76..83; 1 and the empty text on failure.
int ReadDeviceTag(const Device& device, std::string& tag);
// 0 with channel b's (0..7) tag (registers 84 + 4b ..), unit (116 + 4b ..) and decimal places (bits 2b
// and 2b + 1 of register 152); 1, empty texts and 0 on failure. The channel registers are read first
// and must answer.
int ReadChannelTagUnit(const Device& device, int b, std::string& tag, std::string& unit, int& decimals);

// Text held in registers: two characters per word, high byte first, ending early at a zero byte;
// Windows-1252 on the device, UTF-8 here.
std::string TextFromWords(const uint16_t* words, int characters);

// The current local time with its milliseconds, as a date-time.
double TimeOfReading();

// The status-bar line (CommStatusText, app/comm_status.h) after a failed read: the communication error
// text (CommErrorPrefix, "Erro de comunicação Código " unless translated) followed by the status number.
std::string CommErrorText(int status);
// The same naming the device whose read failed: "Erro de comunicação Código 8 (Forno 1)".
std::string CommErrorText(int status, std::string_view device);

}  // namespace ostrevia
