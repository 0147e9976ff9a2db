/*
 * Draws the program's emblem in code and builds the modal about box that shows it beside the
 * product name, version and description. ProgramPicture paints a new pixmap at each call, so it
 * needs a running QApplication; the dialog copies the result into a label. The widgets are created
 * first and then arranged in nested layouts, whose combined size hint fixes the size of the
 * dialog.
 */
#include "app/about_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace ostrevia {
QPixmap ProgramPicture() {
  QPixmap picture(72, 72);
  // A new QPixmap holds undefined pixels; clearing it keeps the corners outside the rounded square
  // transparent.
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x12, 0x2a, 0x4a));
  p.drawRoundedRect(QRectF(2, 2, 68, 68), 12, 12);
  p.setPen(QPen(QColor(255, 255, 255, 50), 1));
  for (int y : {22, 36, 50}) p.drawLine(10, y, 62, y);
  QPainterPath trace;
  trace.moveTo(10, 48);
  trace.lineTo(22, 30);
  trace.lineTo(32, 40);
  trace.lineTo(44, 18);
  trace.lineTo(52, 28);
  trace.lineTo(62, 24);
  p.setPen(QPen(QColor(0x5c, 0xe0, 0x7a), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // drawPath would otherwise fill the open trace with the dark background brush, implicitly closed
  // from its end to its start, and cover parts of the grid lines.
  p.setBrush(Qt::NoBrush);
  p.drawPath(trace);
  return picture;
}

TFormAbout::TFormAbout(QWidget* parent) : QDialog(parent) {
  setObjectName("FormAbout");
  setWindowTitle("Sobre o Ostrevia");
  setModal(true);

  auto* picture = new QLabel(this);
  picture->setObjectName("ProgramIcon");
  picture->setPixmap(ProgramPicture());
  picture->setAlignment(Qt::AlignTop);

  auto* product = new QLabel("<b style='font-size:16pt'>Kova Ostrevia</b>", this);
  product->setObjectName("ProductName");
  auto* version = new QLabel("Versão 1.70", this);
  version->setObjectName("Version");
  auto* comments = new QLabel(
      "Configuração da rede, monitoração, coleta e visualização de históricos\n"
      "de registradores, módulos de E/S e controladores em Modbus RTU.",
      this);
  comments->setObjectName("Comments");

  auto* ok = new QPushButton("&OK", this);
  ok->setObjectName("OKButton");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* texts = new QVBoxLayout;
  texts->addWidget(product);
  texts->addWidget(version);
  texts->addSpacing(8);
  texts->addWidget(comments);
  texts->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(picture);
  top->addSpacing(12);
  top->addLayout(texts, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addSpacing(12);
  layout->addLayout(buttons);
  // Must stay last: the size hint counts only what the layouts already hold.
  setFixedSize(sizeHint());
}

}  // namespace ostrevia
