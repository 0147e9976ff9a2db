/*
 * Stacks one radio button per item in a titled box and gives each its list position as group id,
 * so the group's checked id is an index into `items`.
 */
#include "ui/radio_group.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ostrevia {

QGroupBox* RadioGroup(QWidget* parent, const char* name, const QString& title, const QStringList& items,
                      QButtonGroup*& group) {
  auto* box = new QGroupBox(title, parent);
  box->setObjectName(name);
  // The box owns the group, so the pointer handed back lasts as long as the box.
  group = new QButtonGroup(box);
  auto* layout = new QVBoxLayout(box);
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], box);
    button->setObjectName(QString(name) + "Item" + QString::number(i));
    group->addButton(button, i);
    layout->addWidget(button);
  }
  return box;
}

}  // namespace ostrevia
