/*
 * Runs one poll step over the device list and switches polling on and off as buttons, dialogs and
 * windows change. PollDevices lets PollWalk move the cursor, while its visitor decides for each
 * device whether it is read, so the next step resumes where this one stopped. Once no device is
 * polled, the link is closed. The button functions and MonitorPollPause steer the poll thread's
 * enable flag, which PollDevices itself does not test.
 */
#include "monitor/poll_loop.h"

#include "base/comm_status.h"
#include "devices/poll_threads.h"
#include "devices/device_list.h"
#include "devices/device_reads.h"
#include "link/modbus_rtu.h"
#include "link/serial_link.h"

namespace ostrevia {

PollLink PollLink::Program() {
  PollLink link;
  link.IsOpen = [] { return DDM_IfDriverExist(); };
  link.Close = [] { DDM_CloseDriver(); };
  link.Read = [](Device& d) { return ReadDeviceValues(d); };
  link.Status = [] { return static_cast<int>(CommStatus); };
  link.SetStatusText = [](std::string text) { SetCommStatusText(std::move(text)); };
  link.LostPort = [] { return Link().LostPort(); };
  return link;
}

void PollDevices(DeviceList& devices, PollCursor& cursor, const std::function<void(const std::string&)>& reportToUi,
                 const PollLink& link) {
  const auto count = static_cast<int32_t>(devices.Count());
  if (count == 0) return;
  int32_t active = 0;
  // Counted before the visitor can clear a Polling flag, so it may exceed the devices still
  // polled; PollWalk's reset at the end of the list covers that case.
  for (int32_t i = 0; i < count; ++i) active += devices.At(static_cast<size_t>(i)).Polling ? 1 : 0;

  const bool walked = PollWalk(cursor, count, active, [&](int32_t i) {
    Device& d = devices.At(static_cast<size_t>(i));
    if (d.UseCount == 0 && d.Polling) d.Polling = 0;
    // With the link closed the device leaves the poll instead of failing a read in every cycle.
    if (!link.IsOpen()) d.Polling = 0;
    if (!d.Polling) return PollVisit::Skipped;
    if (link.Read(d) != 0) {
      // A failed read leaves Polling and HasData as they are, so the device is tried again in a
      // later cycle.
      const std::optional<unsigned> lost = link.LostPort ? link.LostPort() : std::nullopt;
      link.SetStatusText(lost ? LinkLostText(*lost) : CommErrorText(link.Status(), d.Name));
    } else {
      link.SetStatusText(std::string());
      d.HasData = 1;
    }
    return PollVisit::Read;
  });
  if (!walked) {
    if (reportToUi) reportToUi(kPointerLostText);
    return;
  }

  for (int32_t i = 0; i < count; ++i)
    if (devices.At(static_cast<size_t>(i)).Polling) return;
  // No window polls any more: an error of an earlier read is no longer true.
  link.SetStatusText(std::string());
  if (link.IsOpen()) link.Close();
}

void PlayComm(uThreadMain& poll, CommButtons& buttons) {
  if (!poll.GetPollEnabled()) poll.SetPollEnabled(true);
  buttons.PlayEnabled = false;
  buttons.StopEnabled = true;
}

void StopComm(uThreadMain& poll, CommButtons& buttons) {
  if (poll.GetPollEnabled()) poll.SetPollEnabled(false);
  buttons.PlayEnabled = true;
  buttons.StopEnabled = false;
}

void AfterMonitoringFileLoaded(bool autoComm, uThreadMain& poll, CommButtons& buttons) {
  if (autoComm) {
    if (!poll.GetPollEnabled()) poll.SetPollEnabled(true);
  } else {
    AfterPenDialogHidden(false, buttons);
  }
}

void AfterPenDialogHidden(bool autoComm, CommButtons& buttons) {
  // Both buttons off is the state AfterLastMonitorWindowClosed leaves; after PlayComm, Stop is
  // enabled and Play must stay off.
  if (!autoComm && !buttons.PlayEnabled && !buttons.StopEnabled) buttons.PlayEnabled = true;
}

void AfterLastMonitorWindowClosed(uThreadMain& poll, CommButtons& buttons) {
  buttons.PlayEnabled = false;
  buttons.StopEnabled = false;
  poll.SetPollEnabled(false);
  // No window polls any more: the status line drops the error of an earlier read.
  SetCommStatusText(std::string());
}

// The old state is read in the initialiser list, before the body clears the flag; read afterwards
// it would be lost.
MonitorPollPause::MonitorPollPause(uThreadMain& poll, bool autoComm)
    : poll_(poll), autoComm_(autoComm), wasEnabled_(poll.GetPollEnabled()) {
  poll_.SetPollEnabled(false);
}

MonitorPollPause::~MonitorPollPause() { poll_.SetPollEnabled(autoComm_ || wasEnabled_); }

}  // namespace ostrevia
