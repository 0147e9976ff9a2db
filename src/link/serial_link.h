#pragma once
// The one serial line of the program: which port is used, its line settings, direction control around
// every transmitted frame, the read time-outs that depend on the baud rate, and the open/close life cycle
// with its link-open flag. It knows nothing of Modbus; modbus_rtu builds the frames.
//
// The link is not re-entrant: one transaction at a time. Callers that share it between threads hold
// NetworkLock() (src/base/network_lock.h) for the whole transaction.
#include <linux/serial.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/net_endpoint.h"
#include "link/reply_rules.h"

namespace ostrevia {

// The link parameter record passed to OpenPort.
struct DRVPAR {
  uint8_t port = 0;   // serial port number n, 1..255, resolved to a device path through the port map
  uint16_t baud = 0;  // the chosen rate; 115200 does not fit and arrives truncated (49664)
};

// The settings that live outside DRVPAR. They are read when the link opens: a change takes effect at
// the next opening.
struct LineSettings {
  int32_t Parity = 0;     // 0 none, 1 odd, 2 even
  int32_t StopBits = 1;   // 1 or 2
  int32_t Timeout = 150;  // ms, the variable part of the constant read time-out
};

// The stop bits that choosing a parity in the advanced dialog implies: none gives 2, odd or even give 1.
int32_t StopBitsForParity(int32_t parity);

// The rate an opening uses: 1200 ... 57600 map to themselves, every other value to 115200.
uint32_t EffectiveBaud(uint16_t baud);

// Read time-outs and the guard time of one opening.
struct ReadTimeouts {
  int32_t gapMs = 0;       // longest silence between two received bytes, once the first has come
  int32_t perByteMs = 0;   // per expected byte
  int32_t constantMs = 0;  // table constant + Timeout
  int32_t guardMs = 0;     // after the transmitter ran empty, before the line is turned around
};
// The Timeout setting is kept within 0 .. 32767 - the table's constant, so that the constant part stays
// a positive 16-bit value.
ReadTimeouts TimeoutsFor(uint32_t effectiveBaud, int32_t timeoutSetting);
// The pause after a request in which the reply gathers before the read time-outs apply.
inline constexpr int64_t kReplyPauseMs = 50;
// The longest a read of `expected` bytes may take: the 50 ms the reply is given to arrive, plus the
// per-byte part, plus the constant part.
int64_t ReadBudgetMs(const ReadTimeouts& timeouts, size_t expected);
// The silence kept before a request: 3.5 character times of 11 bits, 1.75 ms above 19200 baud.
std::chrono::microseconds InterFrameSilence(uint32_t effectiveBaud);

// The terminal configuration for the line settings: raw, 8 data bits, parity generated but not checked,
// receiver on, modem lines ignored, no flow control of either kind. `current` is the port's present
// configuration; false when the baud or the settings cannot be expressed.
bool BuildLineTermios(const termios& current, uint32_t effectiveBaud, const LineSettings& line, termios* out);

// How the line is turned around for transmitting.
enum class DirectionControl {
  None,      // the device has no modem lines (a pseudo-terminal)
  KernelRs485,  // the port's driver raises RTS while sending
  ManualRts,    // RTS raised before a frame, dropped after the transmitter ran empty and the guard time
};

// How often a lost port is tried again, at most: when a transaction comes and this long has passed
// since the last try.
inline constexpr std::chrono::milliseconds kReconnectPeriod{250};
// How long a reconnection to a network endpoint may hold up the transaction that starts it; a connection
// that takes longer goes on being watched by the transactions after it, up to kConnectTimeout.
inline constexpr std::chrono::milliseconds kReconnectWait{20};

// Maps a port number to a device path or a network endpoint (net_endpoint.h); nullopt when the number is
// not mapped.
using PortResolver = std::function<std::optional<std::string>(unsigned port)>;

class SerialLink {
 public:
  SerialLink();
  ~SerialLink();
  SerialLink(const SerialLink&) = delete;
  SerialLink& operator=(const SerialLink&) = delete;

  LineSettings line;  // changed by the dialogs and the settings store; read at each opening

  // Port numbers are resolved by the resolver; the default one reads the port map of the settings store
  // (port_map.h).
  void SetPortResolver(PortResolver resolver);

  // Opens and configures port n of `params` at its baud with the current line settings: 0 when the link is
  // usable, 1 when it is not (missing, busy, not a serial port, settings refused). A failure leaves
  // nothing open. An open port is closed first.
  int OpenPort(const DRVPAR& params);
  // The same for a device path instead of a port number (the command line, tests, a simulator's link).
  // A path written as an endpoint (tcp://HOST:PORT, modbus-tcp://HOST:PORT) connects to it instead, within
  // kConnectTimeout; the baud then only sets the read time-outs, as for a serial port at that rate.
  int OpenPath(const std::string& path, uint16_t baud);
  // Releases the port and ends a lost state; nothing else happens when none is open.
  void ClosePort();

  // The entries every caller uses: DDM_OpenDriver stores port and baud, opens, and sets the link-open
  // flag exactly when the opening succeeded; DDM_CloseDriver closes when the flag is set and clears it.
  bool OpenDriver(uint8_t port, uint16_t baud);
  bool OpenDriverPath(const std::string& path, uint16_t baud);
  void CloseDriver();
  bool IsOpen() const { return open_; }

  // The port failed under the open link (the adapter was pulled out, the device node vanished, a read
  // or write gave EIO, ENXIO or ENODEV, the gateway dropped the connection): its handle is closed, but
  // the link stays open and every transaction fails at once with status 8 (Ready), until the same port
  // number opens again, resolved afresh through the port map (or the same path, for a link opened by
  // path), with the line settings and baud of the lost opening. CloseDriver ends it for good. Lost()
  // and LostPort() may be asked from any thread.
  bool Lost() const { return lost_.load(std::memory_order_acquire); }
  // The port number a lost link is retrying (0 for a link opened by path); nullopt while it is not lost.
  std::optional<unsigned> LostPort() const;
  // Asked before every transaction: false while the port is lost. A lost port is tried again when
  // kReconnectPeriod has passed since the last try (a network endpoint within kReconnectWait, the rest
  // of its connection watched by the next transactions); true once it is back. On an open serial port
  // it checks first that the device node is still there.
  bool Ready();
  // Times the link came back after a loss, since it was made.
  uint64_t Reconnections() const { return reconnections_; }

  // Why the last opening failed, for messages; empty after a success.
  const std::string& OpenError() const { return openError_; }
  const DRVPAR& Params() const { return params_; }
  const std::string& DevicePath() const { return path_; }
  uint32_t Baud() const { return baud_; }
  const ReadTimeouts& Timeouts() const { return timeouts_; }
  const LineSettings& OpenedLine() const { return openedLine_; }
  DirectionControl Direction() const { return direction_; }
  // How frames travel on this opening: RTU on a serial port or a TCP connection, or Modbus TCP.
  LinkProtocol Protocol() const { return protocol_; }

  // Makes the line ready for `next` (the request about to go out) by the rules of reply_rules.h: waits
  // until nothing owed could pass for its reply and the line has settled, discards what is queued for
  // transmission and every byte already received, and does so again while bytes keep coming in between.
  void Purge(const uint8_t* next = nullptr, size_t nextLength = 0);
  // Marks the last exchange as failed: the next Purge settles the line first.
  void MarkUnsettled();
  // Discards what comes until the line has been quiet for the settle time (Timeout + the byte gap of the
  // baud) when it is unsettled, and until nothing is owed that could pass for the reply to `next` (with
  // none: until nothing is owed at all), counting every byte as stray. Returns at once when the line is
  // clear already.
  void SettleLine(const uint8_t* next = nullptr, size_t nextLength = 0);
  std::chrono::milliseconds SettleTime() const;
  // Bytes that came when no reply was awaited: late replies, noise, bytes past a reply's end. Callers
  // that must know a series of exchanges was clean (a download before an erase) compare two readings.
  uint64_t StrayBytes() const { return guard_.StrayBytes(); }
  // Whether this opening has shown that the adapter returns what is sent.
  AdapterEcho Echo() const { return guard_.Echo(); }
  // Before `request` goes out: while the adapter is not known and the request's reply would be byte for
  // byte the request, sends a broadcast read that no device answers and learns from its echo.
  void ProbeEchoFor(const uint8_t* request, size_t length);
  // Transmits one frame with direction control, never earlier than the inter-frame silence after the
  // last byte received. false when the port is not open or the write failed.
  bool SendFrame(const uint8_t* frame, size_t length);

  // What came for the request just sent.
  struct Exchange {
    ExchangeVerdict verdict = ExchangeVerdict::Nothing;
    size_t received = 0;       // bytes stored into dest
    size_t replyOffset = 0;    // Reply, Exception: where it starts in dest
    size_t replyLength = 0;
    uint8_t exception = 0;     // Exception: its code
  };
  // Reads what comes for `request` (the frame just sent): its echo when the adapter echoes, then a reply
  // of `replyLength` bytes, under the read time-outs, into dest (room for `capacity`). The first 50 ms
  // after the request count as the pause in which the reply gathers: no byte-gap time-out ends the read
  // before then. A reply taken is followed by its quiet check (reply_rules.h).
  Exchange ReceiveExchange(const uint8_t* request, size_t requestLength, size_t replyLength, uint8_t* dest,
                           size_t capacity);
  // The transaction of `request` is over: `answered` when the device's whole reply (or its exception)
  // came, else `owes` when that reply may still come.
  void ExchangeEnded(const uint8_t* request, size_t length, bool answered, bool owes);
  // Reads up to `length` bytes into dest until they are in or `deadline` passes, for framings that carry
  // their own length (Modbus TCP); the number read. Ends early when the connection is gone.
  size_t ReceiveUntil(uint8_t* dest, size_t length, std::chrono::steady_clock::time_point deadline);

 private:
  int OpenDevice(const std::string& path, uint32_t baud, const LineSettings& settings);
  int OpenEndpoint(const std::string& text, uint32_t baud, const LineSettings& settings);
  void Opened(int fd, const std::string& path, uint32_t baud, const LineSettings& settings,
              LinkProtocol protocol = LinkProtocol::SerialRtu);
  // Releases the handle (ClosePort without ending a lost state).
  void CloseHandle();
  // The handle failed: closed, and the link lost when it is open.
  void PortFailed();
  bool Reopen();
  // Waits until the handle is readable or `deadline` passes: 1 readable, 0 the deadline, -1 the port
  // is gone (hung up, failed).
  int WaitReadable(std::chrono::steady_clock::time_point deadline);
  void SetRts(bool on);
  void WaitSilence();
  void Fail(const std::string& path, const char* what, int error);
  LineTiming Timing() const;
  // Reads and counts as stray what is waiting; false when the port failed.
  bool DrainStray();
  // The budget of a read of `expected` bytes on this opening.
  std::chrono::milliseconds Budget(size_t expected) const;

  PortResolver resolver_;
  int fd_ = -1;
  bool open_ = false;
  std::atomic<bool> lost_{false};
  std::atomic<unsigned> lostPort_{0};
  bool openedByPort_ = false;   // reopened through the port map, else by path_
  uint64_t linksAtOpen_ = 0;     // the device node's link count when opened: 0 later means it vanished
  std::chrono::steady_clock::time_point nextAttempt_{};
  std::unique_ptr<TcpConnector> connector_;  // a reconnection to an endpoint under way
  LinkProtocol reconnectProtocol_ = LinkProtocol::RtuOverTcp;  // what that endpoint speaks
  uint64_t reconnections_ = 0;
  DRVPAR params_;
  std::string path_;
  uint32_t baud_ = 0;
  LineSettings openedLine_;
  ReadTimeouts timeouts_;
  DirectionControl direction_ = DirectionControl::None;
  LinkProtocol protocol_ = LinkProtocol::SerialRtu;
  bool restoreRs485_ = false;
  serial_rs485 savedRs485_{};  // the port's RS-485 configuration before the opening
  std::string openError_;
  std::chrono::steady_clock::time_point lastReceived_{};  // the last byte that came, for the silence
  std::chrono::steady_clock::time_point requestEnd_{};    // when the last frame had gone out
  std::chrono::milliseconds lastBudget_{0};               // the read budget of the last exchange
  LineGuard guard_;
  // What this opening's closing tells the next opening of the same line (line_record.h).
  std::string lineIdentity_;
};

// The one link of the program, and its entries.
SerialLink& Link();
int OpenPort(const DRVPAR& params);
void ClosePort();
bool DDM_OpenDriver(uint8_t port, uint16_t baud);
void DDM_CloseDriver();
bool DDM_IfDriverExist();

}  // namespace ostrevia
