#include "app/splash_window.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <cmath>

namespace ostrevia {

TSplashForm::TSplashForm(const QString& caption, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("SplashForm");
  setWindowTitle(caption);
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(kWidth, kHeight);
  QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
  if (screen) move(screen->geometry().center() - QPoint(kWidth / 2, kHeight / 2));
  QTimer::singleShot(kShowMs, this, &QWidget::close);
}

void TSplashForm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF all = rect();

  QLinearGradient sky(all.topLeft(), all.bottomRight());
  sky.setColorAt(0, QColor(0x12, 0x2a, 0x4a));
  sky.setColorAt(1, QColor(0x0c, 0x5c, 0x6e));
  p.fillRect(all, sky);

  // A chart panel with a grid and three live traces.
  const QRectF chart(34, 150, kWidth - 68, 140);
  p.setPen(QPen(QColor(255, 255, 255, 70), 1));
  p.setBrush(QColor(0, 0, 0, 60));
  p.drawRoundedRect(chart, 6, 6);
  p.setPen(QPen(QColor(255, 255, 255, 35), 1));
  for (int i = 1; i < 4; ++i) {
    const qreal y = chart.top() + chart.height() * i / 4;
    p.drawLine(QPointF(chart.left() + 6, y), QPointF(chart.right() - 6, y));
  }
  for (int i = 1; i < 8; ++i) {
    const qreal x = chart.left() + chart.width() * i / 8;
    p.drawLine(QPointF(x, chart.top() + 6), QPointF(x, chart.bottom() - 6));
  }
  const QColor traceColours[] = {QColor(0x5c, 0xe0, 0x7a), QColor(0xff, 0xc8, 0x4a), QColor(0x6c, 0xb8, 0xff)};
  for (int trace = 0; trace < 3; ++trace) {
    QPainterPath path;
    for (int i = 0; i <= 80; ++i) {
      const qreal t = i / 80.0;
      const qreal x = chart.left() + 10 + t * (chart.width() - 20);
      const qreal wave = std::sin(t * 6.3 * (1 + trace * 0.45) + trace) * (0.18 + 0.06 * trace) +
                         std::sin(t * 17 + trace * 2) * 0.04;
      const qreal y = chart.center().y() + (trace - 1) * 26 - wave * chart.height();
      if (i == 0) path.moveTo(x, y);
      else path.lineTo(x, y);
    }
    p.setPen(QPen(traceColours[trace], 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
  }

  QFont title = font();
  title.setPixelSize(54);
  title.setBold(true);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(QRectF(0, 36, kWidth, 70), Qt::AlignHCenter | Qt::AlignVCenter, "Ostrevia");
  QFont sub = font();
  sub.setPixelSize(15);
  p.setFont(sub);
  p.setPen(QColor(0xc9, 0xdd, 0xf0));
  p.drawText(QRectF(0, 104, kWidth, 24), Qt::AlignHCenter | Qt::AlignVCenter, "Kova  ·  versão 1.70");

  QFont small = font();
  small.setPixelSize(13);
  p.setFont(small);
  p.setPen(Qt::white);
  p.drawText(QRectF(0, kHeight - 60, kWidth, 24), Qt::AlignHCenter | Qt::AlignVCenter, windowTitle());
  p.setPen(QColor(255, 255, 255, 90));
  p.setBrush(Qt::NoBrush);
  p.drawRect(all.adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace ostrevia
