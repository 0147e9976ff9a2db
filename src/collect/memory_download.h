#pragma once
// The memory download over the serial link: the logger's configuration block, its memory pointers and
// its acquisition memory read with ReadWords (codes 3 and 114), the decode into a fresh history record,
// and the optional erase of the logger's memory (register 153, code 6; after a write the logger does not
// acknowledge, its count of words written tells whether the memory went). Each transaction holds
// NetworkLock() while it fills CMDPAR, runs and reads CommStatus; the caller must not hold it.
// The link must be open (collect_session.h opens it on demand and pauses the poll).
#include <cstdint>
#include <functional>

#include "collect/collect_texts.h"
#include "collect/logger_config.h"
#include "collect/progress.h"
#include "devices/device.h"

namespace ostrevia {

inline constexpr int kCollectReadAttempts = 3;
inline constexpr int kEraseAttempts = 5;

struct DownloadOptions {
  bool erase = false;  // start erasing before the memory is read, end it after a successful decode
  Progress* progress = nullptr;           // none: nothing shown
  const CollectTexts* texts = nullptr;    // none: the built-in texts
  std::function<double()> clock;          // the current date-time (run headers carry no year); none: Now()
  // With `erase`: called before the first erase write is sent; when it returns false the memory is
  // neither erased nor marked for erasing. A caller makes sure here that it can store the record (a
  // file it creates), while the logger still holds everything.
  std::function<bool()> beforeEraseStart;
  // With `erase`: called after a successful decode; the erase is ended only when it returns true, and only
  // when no byte came on the line during the download that no exchange asked for (lineDisturbed). A
  // caller that must store the record before the logger forgets it (a file on a full disk) says so here.
  std::function<bool(const Device& record)> beforeEraseEnd;
};

struct EraseReport {
  bool requested = false;
  bool startWritten = false;  // the start was acknowledged (only sent from firmware 200 on)
  bool endSent = false;       // the end went out (acknowledged or not)
  bool endWritten = false;    // the end was acknowledged
  // The memory is erased: every write the erase needs was acknowledged, or, when one was not, the
  // logger's count of words written reads 0 (or less than was downloaded) afterwards.
  bool done = false;
  int16_t status = 0;         // CommStatus of the last failed erase write; 0 when none failed
  // Bytes came on the line that no exchange asked for (a late reply, noise): a block may hold another
  // block's words, so the end was not sent and the logger keeps its memory.
  bool lineDisturbed = false;
  // An erase write that goes unacknowledged may still have been carried out (its reply lost), so the
  // logger's count of words written (registers 182/195) is read after the end: `checked` when it came,
  // with the count in `wordsLeft`; `unknown` when it could not be read either (`checkStatus`): the
  // memory may or may not be erased.
  bool checked = false;
  uint32_t wordsLeft = 0;
  bool unknown = false;
  int16_t checkStatus = 0;
};

// Downloads the logger into `record`, which is reset to a fresh record with the logger's Name, TypeName
// and SlaveAddress, and DriverName = its TypeName. Returns the result code (CollectResult); the record's
// LastError holds CommStatus for results 1, 2, 3 and 5, 0 otherwise. On a failure the record keeps
// what was filled so far. The progress window is shown while it runs and hidden when it ends.
int DownloadLogger(const Device& logger, Device& record, const DownloadOptions& options = {},
                   EraseReport* erase = nullptr);

}  // namespace ostrevia
