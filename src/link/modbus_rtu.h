#pragma once
// Modbus RTU transactions on the serial link: one request, one reply. A request is built from the
// parameter block, sent, its reply collected while the local echo of the request is discarded, checked,
// and its data words stored where the caller asked. Codes 3 (read holding registers), 5 (write single
// coil), 6 (write single register), and the loggers' own 112 (one word of the calibration area) and 114
// (a block of acquisition memory, 32-bit addressing).
//
// Every transaction ends with a status:
//   0 valid, data stored          1 another address answered     2 too short, or a read carrying no data
//   3 code-6 register above 255   4 a write echoing another value 5 exception reply
//   6 any other function byte     7 CRC mismatch                  8 fewer bytes than the reply length
// A read reply carrying fewer words than asked is 2. A standard 5-byte exception frame ends the read at
// once as 5. Where the bytes cannot be told from another request's reply (reply_rules.h), 7, or 8 when
// nothing came but the request's own echo; a wrong value is never the fallback.
#include <cstddef>
#include <cstdint>

namespace ostrevia {

class SerialLink;

// The transaction parameter block: callers fill the fields their code uses, then call.
struct CMDPAR {
  uint8_t Address = 0;
  uint16_t Function = 0;
  uint32_t Start = 0;  // register address (low 16 bits sent); code 114: first word of acquisition memory
  uint32_t Count = 0;  // codes 3 and 114: words to read (code 3 sends the low 16 bits)
  uint16_t Value = 0;  // codes 5 and 6: the value to write
  uint16_t* Dest = nullptr;  // codes 3, 114: room for Count words; code 112: room for one word
};

// The one parameter block and the status of the last transaction, shared by all callers.
extern CMDPAR CmdPar;
extern int16_t CommStatus;
// The exception code of the last transaction when it ended with status 5 (0 otherwise).
extern uint8_t CommException;

// One transaction on Link() with CmdPar; both return 0 when the status is 0, non-zero otherwise, and set
// CommStatus. ReadWords takes codes 3, 5, 6, 112 and 114; WriteWords 5, 6 and 113 (which has the code-6
// request layout and no reply layout of its own). Another code sends nothing and gives status 6.
int ReadWords();
int WriteWords();

inline constexpr size_t kTransmitArea = 25;
inline constexpr size_t kReceiveArea = 65535;

// The frame buffer of a link: fixed areas, so that no transaction allocates.
struct FrameBuffer {
  uint8_t transmit[kTransmitArea] = {};
  uint8_t receive[kReceiveArea] = {};
  uint16_t crc = 0xFFFF;
  size_t expected = 0;  // echo + reply bytes awaited
  uint8_t exception = 0;  // the code of an exception reply (status 5)
};

// What a request's code implies for the bytes that come back: its echo, then the reply.
struct ReplyShape {
  size_t echoLength = 0;   // the request's own length
  size_t replyLength = 0;  // 0 when the code has no reply layout
};

enum class TransactionKind { Read, Write };

// Builds the request frame with its CRC into out (room for kTransmitArea bytes); returns its length, 0
// when `kind` does not take the code.
size_t BuildRequest(const CMDPAR& params, TransactionKind kind, uint8_t* out);
ReplyShape ShapeOf(const CMDPAR& params);

// Echo removal and validation: the last `replyLength` of the `received` bytes are the reply. Stores the
// words of a valid read into params.Dest, never more than its room (Count words for 3 and 114, one for
// 112, none for the writes). Returns the status 0..8.
int16_t ValidateReply(const CMDPAR& params, const uint8_t* received, size_t receivedLength, size_t replyLength);
// The same for a reply of `replyLength` (> 2) bytes whose frame check is already done, or that has none
// (Modbus TCP): its last two bytes are not looked at.
int16_t ValidateCheckedReply(const CMDPAR& params, const uint8_t* reply, size_t replyLength);

// One whole transaction: the line made ready by its rules (reply_rules.h), request, echo and reply,
// validation. The status is returned; 8 at once, with nothing sent, while the link's port is lost
// (SerialLink::Ready). frame.exception holds the code of an exception reply.
int16_t RunTransaction(SerialLink& link, const CMDPAR& params, TransactionKind kind, FrameBuffer& frame);

}  // namespace ostrevia
