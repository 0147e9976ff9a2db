#pragma once
// A new control with its component name, as every window names its controls: Named(new QLabel(...), "LabelX").
#include <QObject>
#include <QString>

namespace ostrevia {

template <class T>
T* Named(T* control, const QString& name) {
  control->setObjectName(name);
  return control;
}

}  // namespace ostrevia
