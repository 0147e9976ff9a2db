#pragma once
// The collection as the program's collect command runs it: the logger's memory downloaded while the poll
// is paused (collect/collect_session.h: the flag cleared, the first transaction waiting on the network
// lock for a poll step still running, the flag restored as it was), the link opened on demand and closed
// again when the collection opened it, then a history chart window opened on the collected record.
//
// The download runs on a helper thread; this thread meanwhile keeps the screen drawn (the progress window
// moves, no user input is taken) and waits for it. The chart window (viewing/history_chart_form.h) then
// shows the record, or, when the download failed, tells the collection error texts and closes again.
// What the window cannot tell is said here: a link that cannot be opened (nothing is read, no window
// opens), and an erase that was asked for and not done (the logger keeps its memory).
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "collect/collect_session.h"
#include "collect/collect_texts.h"

class QWidget;

namespace ostrevia {

class HistoryHost;

struct CollectionRequest {
  // The logger as the network knows it.
  std::string Name;
  std::string TypeName;
  uint8_t SlaveAddress = 0;
  bool Erase = false;
  std::atomic<bool>* PollEnabled = nullptr;  // the poll thread's flag; none when no poll runs
  // Opens the link when it is closed (called with the network lock held); true when it is open.
  std::function<bool()> OpenLink;
  std::string PortName;  // "COM3": how the messages name the port
  // The progress window's caption and lines while the logger is read.
  CollectTexts Texts;
};

struct CollectionReport {
  QWidget* Window = nullptr;  // the chart window, not yet shown; none when it closed itself or none opened
  CollectOutcome Outcome;
};

// Runs the collection and opens its chart window without a parent (the caller places it). Messages go
// through ui/message_boxes.h, over `messageParent`.
CollectionReport RunCollection(HistoryHost& host, const CollectionRequest& request, QWidget* messageParent = nullptr);

}  // namespace ostrevia
