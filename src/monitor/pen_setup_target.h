#pragma once
// What the pen set-up dialog (TFormConfMonitor) needs of the monitoring window it edits (its
// EditedWindow): the window's state, its caption, a way to make the widgets follow an apply, and the
// window's own close. TFormGraph implements it; dialog tests give a small one.
#include <string>

#include "monitor/monitor_model.h"

namespace ostrevia {

class PenSetupTarget {
 public:
  virtual ~PenSetupTarget() = default;

  virtual MonitorWindow& Model() = 0;
  // The window's caption as shown ("Monitoração 1", or the history file name + " - Monitoração e Aquisição").
  virtual std::string WindowCaption() const = 0;
  // After an apply changed the model: value panels, series, chart title, caption and the chart timer
  // follow it (the caption from Model().Caption).
  virtual void ModelApplied() = 0;
  // "&Fechar" with no pen configured: the window closes as its own close does (asking its question).
  virtual void CloseRequested() = 0;
};

}  // namespace ostrevia
