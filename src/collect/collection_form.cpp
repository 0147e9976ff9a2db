#include "collect/collection_form.h"

#include <QCoreApplication>
#include <QWidget>
#include <chrono>
#include <future>
#include <memory>

#include "collect/collect_choice.h"
#include "ui/message_boxes.h"
#include "ui/qt_text.h"
#include "viewing/history_chart_form.h"
#include "viewing/history_host.h"

namespace ostrevia {
namespace {

// How often the screen is brought up to date while the helper reads the logger.
constexpr std::chrono::milliseconds kRedrawInterval{20};

}  // namespace

CollectionReport RunCollection(HistoryHost& host, const CollectionRequest& request, QWidget* messageParent) {
  CollectionReport report;
  Device logger;
  logger.Name = request.Name;
  logger.TypeName = request.TypeName;
  logger.SlaveAddress = request.SlaveAddress;
  auto record = std::make_unique<Device>();

  DownloadOptions options;
  options.erase = request.Erase;
  options.progress = &host.ProgressWindow();  // calls from the helper reach the window on this thread
  options.texts = &request.Texts;
  // The helper works on its own copies; this thread only keeps the screen drawn until it is done.
  auto reading = std::async(std::launch::async, [&logger, &record, &request, options] {
    return CollectLogger(logger, *record, request.PollEnabled, request.OpenLink, options);
  });
  while (reading.wait_for(kRedrawInterval) != std::future_status::ready) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  report.Outcome = reading.get();
  // What the helper told the progress window reaches it before the chart window uses it.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

  if (!report.Outcome.linkOpen) {
    ShowMessage(messageParent, ToQString(CollectPortMessage(request.PortName, report.Outcome.linkError)), MessageIcon::Error);
    return report;
  }
  HistoryChartSource source;
  source.origin = HistoryChartSource::Origin::Collection;
  source.Record = std::move(record);
  source.CollectionResult = report.Outcome.result;
  report.Window = OpenHistoryWindow(host, std::move(source));
  if (report.Outcome.result == kCollectDone) {
    const std::string erase = CollectEraseMessage(request.Name, report.Outcome.erase, request.Texts);
    if (!erase.empty()) ShowMessage(messageParent, ToQString(erase), MessageIcon::Warning);
  }
  return report;
}

}  // namespace ostrevia
