#pragma once
// TFormAbout: the about box, shown modally from "Ajuda > Sobre".
#include <QDialog>

namespace ostrevia {

class TFormAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TFormAbout(QWidget* parent = nullptr);
};

}  // namespace ostrevia
