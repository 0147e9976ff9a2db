#pragma once
// TFormAbout: the about box, shown modally from "Ajuda > Sobre".
#include <QDialog>
#include <QPixmap>

namespace ostrevia {

// The program's picture: its window icon and the about box's emblem.
QPixmap ProgramPicture();

class TFormAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TFormAbout(QWidget* parent = nullptr);
};

}  // namespace ostrevia
