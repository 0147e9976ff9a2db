// The main window's tool bar: its buttons and the pictures they show, drawn rather than loaded so that
// they scale to any size and share one flat style.
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QToolBar>
#include <QToolButton>
#include <cmath>

#include "app/main_form.h"
#include "ui/qt_text.h"

namespace ostrevia {
namespace {

// --- Tool-bar pictures -------------------------------------------------------------------------------
// Drawn in a 24 x 24 grid so that they scale to any size and all share one flat style.

enum class Picture {
  // A new value needs a case in Draw, which has no default and would leave the picture empty.
  Open, Save, Export, Print, Copy, Graphic, List, Merge, Join, ZoomRange, ZoomIn, ZoomOut, Zoom100,
  DeviceConfigure, DeviceUpload, DeviceMonitor, Configurators, Play, Stop, Help, Import
};

const QColor kInk(0x33, 0x3d, 0x4a);
const QColor kPaper(0xfd, 0xfd, 0xfb);
const QColor kBlue(0x2f, 0x6f, 0xc0);
const QColor kGreen(0x2e, 0x9a, 0x4f);
const QColor kRed(0xc8, 0x3a, 0x32);
const QColor kAmber(0xe3, 0xa4, 0x2b);

// A page with its top right corner cut by 4 units: QRectF(3.5, 2.5, 12, 17) is cut from (11.5,
// 2.5) to (15.5, 6.5). It uses the caller's pen and leaves kPaper as the brush.
void Sheet(QPainter& p, QRectF r) {
  QPainterPath path;
  path.moveTo(r.topLeft());
  path.lineTo(r.right() - 4, r.top());
  path.lineTo(r.right(), r.top() + 4);
  path.lineTo(r.bottomRight());
  path.lineTo(r.bottomLeft());
  path.closeSubpath();
  p.setBrush(kPaper);
  p.drawPath(path);
}

// The lens and handle the zoom pictures begin with; each then draws its own sign inside the lens,
// which spans 3.5 to 16.5 both ways.
void Magnifier(QPainter& p) {
  p.setBrush(QColor(0xe8, 0xf1, 0xfb));
  p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
  p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(15, 15), QPointF(21, 21));
  p.setPen(QPen(kInk, 1.4));
}

// A chart line through the points in order. Pen and brush are restored, so callers can go on
// drawing with their own.
void Trace(QPainter& p, const QColor& colour, std::initializer_list<QPointF> points, qreal width = 1.8) {
  p.save();
  p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  QPolygonF line;
  for (const QPointF& point : points) line << point;
  p.drawPolyline(line);
  p.restore();
}

// A line with an open two-stroke head at its end. The two points must differ, as their distance is
// a divisor.
void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour) {
  p.save();
  p.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(from, to);
  const QPointF d = to - from;
  const qreal len = std::hypot(d.x(), d.y());
  // u points along the arrow and n across it. From (12, 17) to (21.5, 17) u is (1, 0) and n is (0,
  // 1), so the head's strokes end at (17.5, 20.5) and (17.5, 13.5).
  const QPointF u = d / len, n(-u.y(), u.x());
  p.drawLine(to, to - u * 4 + n * 3.5);
  p.drawLine(to, to - u * 4 - n * 3.5);
  p.restore();
}

// Draws in grid units, so the caller must have scaled the painter. Later shapes cover earlier
// ones, which makes the order within a case matter. Pen, brush, font and hint are left changed;
// PictureEngine::paint restores them.
void Draw(QPainter& p, Picture picture) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kInk, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  switch (picture) {
    case Picture::Open: {
      p.setBrush(kAmber.lighter(115));
      // The folder's back is an open path: the fill closes it along a slant without an outline,
      // and the front drawn next covers that edge.
      QPainterPath back;
      back.moveTo(2.5, 19.5);
      back.lineTo(2.5, 5.5);
      back.lineTo(8.5, 5.5);
      back.lineTo(10.5, 7.5);
      back.lineTo(18.5, 7.5);
      back.lineTo(18.5, 10.5);
      p.drawPath(back);
      p.setBrush(kAmber);
      QPolygonF front;
      front << QPointF(2.5, 19.5) << QPointF(6, 10.5) << QPointF(22, 10.5) << QPointF(18.5, 19.5);
      p.drawPolygon(front);
      break;
    }
    case Picture::Save:
      p.setBrush(kBlue);
      p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 1.5, 1.5);
      p.setBrush(kPaper);
      p.drawRect(QRectF(7, 3.5, 10, 6.5));
      p.setBrush(QColor(0xdd, 0xe3, 0xea));
      p.drawRect(QRectF(6.5, 13.5, 11, 7));
      p.setBrush(kInk);
      p.drawRect(QRectF(13.5, 5, 2, 3.5));
      break;
    case Picture::Export:
    case Picture::Import:
      Sheet(p, QRectF(3.5, 2.5, 12, 17));
      p.drawLine(QPointF(6, 8), QPointF(12, 8));
      p.drawLine(QPointF(6, 11), QPointF(12, 11));
      p.drawLine(QPointF(6, 14), QPointF(10, 14));
      // Export and import use the same two points swapped: green leaves the sheet, blue enters it.
      if (picture == Picture::Export) Arrow(p, QPointF(12, 17), QPointF(21.5, 17), kGreen);
      else Arrow(p, QPointF(21.5, 17), QPointF(12, 17), kBlue);
      break;
    case Picture::Print:
      p.setBrush(kPaper);
      p.drawRect(QRectF(7, 3, 10, 6));
      p.setBrush(QColor(0x8a, 0x94, 0xa3));
      p.drawRoundedRect(QRectF(2.5, 8.5, 19, 9), 2, 2);
      // The lower page goes over the body, while the body covers the foot of the upper one, which
      // reaches 9 where the body starts at 8.5.
      p.setBrush(kPaper);
      p.drawRect(QRectF(7, 14, 10, 7));
      p.setPen(QPen(kGreen, 1.6));
      p.drawPoint(QPointF(18.5, 11));
      break;
    case Picture::Copy:
      Sheet(p, QRectF(3.5, 2.5, 11, 14));
      Sheet(p, QRectF(9.5, 7.5, 11, 14));
      p.drawLine(QPointF(12, 12), QPointF(18, 12));
      p.drawLine(QPointF(12, 15), QPointF(18, 15));
      p.drawLine(QPointF(12, 18), QPointF(16, 18));
      break;
    case Picture::Graphic:
    case Picture::Merge:
    case Picture::Join:
    case Picture::DeviceMonitor: {
      const bool screen = picture == Picture::DeviceMonitor;
      p.setBrush(screen ? QColor(0x1f, 0x2a, 0x36) : kPaper);
      p.drawRect(QRectF(2.5, 3.5, 19, screen ? 14 : 17));
      if (screen) {
        p.drawLine(QPointF(12, 17.5), QPointF(12, 20.5));
        p.drawLine(QPointF(7.5, 20.5), QPointF(16.5, 20.5));
        Trace(p, QColor(0x5c, 0xe0, 0x7a), {{4, 12}, {7, 12}, {9, 6}, {12, 15}, {14, 9}, {16, 11}, {20, 11}});
        break;
      }
      p.setPen(QPen(QColor(0xc5, 0xcc, 0xd6), 0.8));
      for (qreal y : {8.5, 13.5}) p.drawLine(QPointF(3, y), QPointF(21, y));
      if (picture == Picture::Graphic) {
        Trace(p, kBlue, {{4, 17}, {8, 11}, {12, 14}, {16, 6}, {20, 9}});
      } else if (picture == Picture::Merge) {
        Trace(p, kBlue, {{4, 17}, {8, 11}, {12, 14}, {16, 6}, {20, 9}});
        Trace(p, kRed, {{4, 13}, {8, 16}, {12, 9}, {16, 12}, {20, 15}});
      } else {
        // The traces stop at x = 11 and start again at 13, leaving the dashed seam at 12 between
        // them; Merge instead runs both over the same span, 4 to 20.
        Trace(p, kBlue, {{4, 17}, {7, 10}, {11, 13}});
        Trace(p, kRed, {{13, 12}, {16, 7}, {20, 10}});
        p.setPen(QPen(kInk, 1, Qt::DashLine));
        p.drawLine(QPointF(12, 4), QPointF(12, 20));
      }
      break;
    }
    case Picture::List:
      p.setBrush(kPaper);
      p.drawRect(QRectF(2.5, 3.5, 19, 17));
      p.setBrush(QColor(0xd8, 0xe4, 0xf4));
      p.drawRect(QRectF(2.5, 3.5, 19, 4));
      for (qreal y : {11.5, 15.5}) p.drawLine(QPointF(2.5, y), QPointF(21.5, y));
      p.drawLine(QPointF(9.5, 3.5), QPointF(9.5, 20.5));
      break;
    case Picture::ZoomRange:
      Magnifier(p);
      p.drawLine(QPointF(7, 8), QPointF(7, 12));
      p.drawLine(QPointF(13, 8), QPointF(13, 12));
      p.drawLine(QPointF(7, 10), QPointF(13, 10));
      break;
    case Picture::ZoomIn:
    case Picture::ZoomOut:
      Magnifier(p);
      p.setPen(QPen(kInk, 1.8, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(6.5, 10), QPointF(13.5, 10));
      if (picture == Picture::ZoomIn) p.drawLine(QPointF(10, 6.5), QPointF(10, 13.5));
      break;
    case Picture::Zoom100: {
      Magnifier(p);
      QFont font = p.font();
      // Pixel sizes count in painter units, so the text scales with the grid as the shapes do.
      font.setPixelSize(7);
      font.setBold(true);
      p.setFont(font);
      p.drawText(QRectF(3.5, 3.5, 13, 13), Qt::AlignCenter, "1:1");
      break;
    }
    case Picture::DeviceConfigure: {
      // Three devices on one line.
      p.setPen(QPen(kInk, 1.6));
      p.drawLine(QPointF(3, 19), QPointF(21, 19));
      for (qreal x : {3.0, 10.0, 17.0}) {
        // Set again for each device, because the dot below leaves a green pen that would outline
        // the next one.
        p.setPen(QPen(kInk, 1.4));
        p.drawLine(QPointF(x + 2, 15), QPointF(x + 2, 19));
        p.setBrush(x == 10.0 ? kBlue : QColor(0x8a, 0x94, 0xa3));
        p.drawRoundedRect(QRectF(x, 5.5, 4.5, 9.5), 1, 1);
        p.setPen(QPen(kGreen, 1.6));
        p.drawPoint(QPointF(x + 2.25, 8));
      }
      break;
    }
    case Picture::DeviceUpload:
      p.setBrush(QColor(0x8a, 0x94, 0xa3));
      p.drawRoundedRect(QRectF(2.5, 3.5, 10, 17), 1.5, 1.5);
      p.setBrush(QColor(0x1f, 0x2a, 0x36));
      p.drawRect(QRectF(4.5, 5.5, 6, 4));
      p.setPen(QPen(kGreen, 1.8));
      p.drawPoint(QPointF(7.5, 14));
      Arrow(p, QPointF(14, 10), QPointF(21.5, 10), kBlue);
      Arrow(p, QPointF(14, 16), QPointF(21.5, 16), kBlue);
      break;
    case Picture::Configurators: {
      p.setBrush(QColor(0x8a, 0x94, 0xa3));
      QPainterPath gear;
      const QPointF c(12, 12);
      // Sixteen points, 22.5 degrees apart, alternate between radius 9.5 and 7 to form eight
      // teeth: i = 0 gives (21.5, 12), i = 1 about (18.5, 14.7). An odd count would put two long
      // radii side by side at the join.
      for (int i = 0; i < 16; ++i) {
        const qreal a = i * M_PI / 8;
        const qreal r = (i % 2 == 0) ? 9.5 : 7;
        const QPointF point = c + QPointF(std::cos(a) * r, std::sin(a) * r);
        if (i == 0) gear.moveTo(point);
        else gear.lineTo(point);
      }
      gear.closeSubpath();
      p.drawPath(gear);
      p.setBrush(kPaper);
      p.drawEllipse(c, 3, 3);
      break;
    }
    case Picture::Play: {
      p.setBrush(kGreen);
      QPolygonF triangle;
      triangle << QPointF(7, 4.5) << QPointF(19.5, 12) << QPointF(7, 19.5);
      p.drawPolygon(triangle);
      break;
    }
    case Picture::Stop:
      p.setBrush(kRed);
      p.drawRoundedRect(QRectF(5.5, 5.5, 13, 13), 1.5, 1.5);
      break;
    case Picture::Help: {
      p.setBrush(kBlue);
      p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
      // Text takes the pen's colour; setting it after the disc keeps the disc's outline in kInk.
      p.setPen(Qt::white);
      QFont font = p.font();
      font.setPixelSize(14);
      font.setBold(true);
      p.setFont(font);
      p.drawText(QRectF(2.5, 2.5, 19, 19), Qt::AlignCenter, "?");
      break;
    }
  }
}

// Pictures are drawn when first shown, at the size and pixel ratio asked for, and kept.
class PictureEngine : public QIconEngine {
 public:
  explicit PictureEngine(Picture picture) : picture_(picture) {}
  QIconEngine* clone() const override { return new PictureEngine(picture_); }
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    painter->save();
    // Move before scaling, or the offset would be scaled too. In a 48 x 48 rectangle a grid unit
    // becomes 2 units; a rectangle that is not square stretches the picture.
    painter->translate(rect.topLeft());
    painter->scale(rect.width() / 24.0, rect.height() / 24.0);
    // A disabled button shows its picture faded.
    if (mode == QIcon::Disabled) painter->setOpacity(0.35);
    Draw(*painter, picture_);
    painter->restore();
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }
  // Makes the picture once for each key and returns the kept copy after that. The pixmap holds
  // size * scale pixels: 24 x 24 at scale 2 gives 48 x 48.
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    // The state is left out because paint ignores it. The scale must be in: 24 at scale 2 and 48
    // at scale 1 have equal pixels but different ratios.
    const QString key = QString("%1-%2-%3-%4").arg(size.width()).arg(size.height()).arg(int(mode)).arg(scale);
    if (const auto found = cache_.constFind(key); found != cache_.constEnd()) return *found;
    QPixmap pixmap(size * scale);
    pixmap.fill(Qt::transparent);
    {
      // The inner block ends the painter before the pixmap is changed and copied.
      QPainter p(&pixmap);
      paint(&p, QRect(QPoint(0, 0), pixmap.size()), mode, state);
    }
    // Set after painting: with the ratio in place the painter would scale by it as well, and at
    // scale 2 the picture would be twice as large as its pixmap.
    pixmap.setDevicePixelRatio(scale);
    cache_.insert(key, pixmap);
    return pixmap;
  }

 private:
  Picture picture_;
  // Entries last as long as the engine; only scaledPixmap uses them, while paint draws afresh.
  QHash<QString, QPixmap> cache_;
};

// The QIcon takes ownership of the engine.
QIcon ToolIcon(Picture picture) { return QIcon(new PictureEngine(picture)); }

}  // namespace

// Adds a button at the end of the bar, which must exist already, and files it under its name in
// both maps. Clicks are left to the caller, who gets the button back.
QToolButton* TFormMain::AddButton(const char* name, const QIcon& icon) {
  auto* button = new QToolButton(toolBar_);
  button->setObjectName(name);
  button->setIcon(icon);
  button->setAutoRaise(true);
  // A widget in a QToolBar is hidden through its action rather than directly, so the action is
  // kept.
  toolBarActions_.insert(name, toolBar_->addWidget(button));
  commands_.insert(name, button);
  return button;
}

// The order of the calls is the order on the bar. popExport_ must exist before this runs, as the
// export button takes it as its menu.
void TFormMain::BuildToolBar() {
  toolBar_ = new QToolBar(this);
  toolBar_->setObjectName("ToolBar1");
  toolBar_->setMovable(false);
  toolBar_->setFloatable(false);
  toolBar_->setIconSize(QSize(24, 24));
  // Keeps the user from hiding the bar through the main window's context menu.
  toolBar_->toggleViewAction()->setEnabled(false);
  addToolBar(Qt::TopToolBarArea, toolBar_);

  AddButton("SpeedButtonOpen", ToolIcon(Picture::Open));
  AddButton("SpeedButtonSave", ToolIcon(Picture::Save));
  QToolButton* exportButton = AddButton("SpeedButtonExport", ToolIcon(Picture::Export));
  exportButton->setMenu(popExport_);
  // A click opens the menu at once instead of triggering the button.
  exportButton->setPopupMode(QToolButton::InstantPopup);
  AddButton("SpeedButtonImport", ToolIcon(Picture::Import));
  SetCommandVisible("SpeedButtonImport", false);
  AddButton("SpeedButtonPrint", ToolIcon(Picture::Print));
  AddButton("SpeedButtonCopy", ToolIcon(Picture::Copy));
  toolBar_->addSeparator();
  AddButton("SpeedButtonGraphic", ToolIcon(Picture::Graphic));
  AddButton("SpeedButtonList", ToolIcon(Picture::List));
  AddButton("SpeedButtonMerge", ToolIcon(Picture::Merge));
  AddButton("SpeedButtonJoin", ToolIcon(Picture::Join));
  toolBar_->addSeparator();
  AddButton("SpeedButtonZoomRange", ToolIcon(Picture::ZoomRange));
  AddButton("SpeedButtonZoomIn", ToolIcon(Picture::ZoomIn));
  AddButton("SpeedButtonZoomOut", ToolIcon(Picture::ZoomOut));
  AddButton("SpeedButton100percent", ToolIcon(Picture::Zoom100));
  toolBar_->addSeparator();
  AddButton("SpeedButtonDeviceConfigure", ToolIcon(Picture::DeviceConfigure));
  AddButton("SpeedButtonDeviceUpload", ToolIcon(Picture::DeviceUpload));
  AddButton("SpeedButtonDeviceMonitor", ToolIcon(Picture::DeviceMonitor));
  AddButton("SpeedButtonCfg", ToolIcon(Picture::Configurators));
  toolBar_->addSeparator();
  // Play, stop and help are the buttons connected here; the others are only registered by name.
  connect(AddButton("SButtonPlayComm", ToolIcon(Picture::Play)), &QToolButton::clicked, this,
          &TFormMain::SButtonPlayCommClick);
  connect(AddButton("SButtonStopComm", ToolIcon(Picture::Stop)), &QToolButton::clicked, this,
          &TFormMain::SButtonStopCommClick);
  toolBar_->addSeparator();
  connect(AddButton("SpeedButtonHelp", ToolIcon(Picture::Help)), &QToolButton::clicked, this,
          &TFormMain::ItemContentsClick);

  // Hidden and disabled until the preferences say communication is manual.
  for (const char* name : {"SButtonPlayComm", "SButtonStopComm"}) {
    SetCommandEnabled(name, false);
    SetCommandVisible(name, false);
  }
  // The document commands wait for a document; the timer keeps them right from then on.
  for (std::string_view name : kDocumentCommands) SetCommandEnabled(name, false);

  for (const BuiltInText& hint : MainToolHints()) SetHint(hint.target, ToQString(hint.text));
}

}  // namespace ostrevia
