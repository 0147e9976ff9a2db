#pragma once
// A titled group of radio buttons, as the dialogs' radio groups are: the box named `name`, its buttons
// `name`Item0, `name`Item1 ... with ids 0, 1 ... in the button group it hands back.
#include <QString>
#include <QStringList>

class QButtonGroup;
class QGroupBox;
class QWidget;

namespace ostrevia {

QGroupBox* RadioGroup(QWidget* parent, const char* name, const QString& title, const QStringList& items,
                      QButtonGroup*& group);

}  // namespace ostrevia
