#include "app/main_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIconEngine>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <cmath>

#include "app/about_dialog.h"
#include "base/comm_status.h"
#include "base/network_lock.h"
#include "devices/poll_threads.h"
#include "base/preferences.h"
#include "base/settings_store.h"
#include "app/splash_window.h"
#include "base/translation.h"
#include "devices/advance_dialog.h"
#include "devices/configure_dialog.h"
#include "devices/network_config.h"
#include "link/port_map.h"
#include "link/serial_link.h"
#include "publish/publish_service.h"
#include "prefs/preferences_edit.h"
#include "prefs/prefs_dialog.h"
#include "ui/chart_preferences.h"
#include "ui/message_boxes.h"
#include "ui/progress_window.h"
#include "ui/qt_text.h"

namespace ostrevia {
namespace {

// --- Tool-bar pictures -------------------------------------------------------------------------------
// Drawn in a 24 x 24 grid so that they scale to any size and all share one flat style.

enum class Picture {
  Open, Save, Export, Print, Copy, Graphic, List, Merge, Join, ZoomRange, ZoomIn, ZoomOut, Zoom100,
  DeviceConfigure, DeviceUpload, DeviceMonitor, Configurators, Play, Stop, Help, Import
};

const QColor kInk(0x33, 0x3d, 0x4a);
const QColor kPaper(0xfd, 0xfd, 0xfb);
const QColor kBlue(0x2f, 0x6f, 0xc0);
const QColor kGreen(0x2e, 0x9a, 0x4f);
const QColor kRed(0xc8, 0x3a, 0x32);
const QColor kAmber(0xe3, 0xa4, 0x2b);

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

void Magnifier(QPainter& p) {
  p.setBrush(QColor(0xe8, 0xf1, 0xfb));
  p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
  p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(15, 15), QPointF(21, 21));
  p.setPen(QPen(kInk, 1.4));
}

void Trace(QPainter& p, const QColor& colour, std::initializer_list<QPointF> points, qreal width = 1.8) {
  p.save();
  p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  QPolygonF line;
  for (const QPointF& point : points) line << point;
  p.drawPolyline(line);
  p.restore();
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour) {
  p.save();
  p.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(from, to);
  const QPointF d = to - from;
  const qreal len = std::hypot(d.x(), d.y());
  const QPointF u = d / len, n(-u.y(), u.x());
  p.drawLine(to, to - u * 4 + n * 3.5);
  p.drawLine(to, to - u * 4 - n * 3.5);
  p.restore();
}

void Draw(QPainter& p, Picture picture) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kInk, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  switch (picture) {
    case Picture::Open: {
      p.setBrush(kAmber.lighter(115));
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
      if (picture == Picture::Export) Arrow(p, QPointF(12, 17), QPointF(21.5, 17), kGreen);
      else Arrow(p, QPointF(21.5, 17), QPointF(12, 17), kBlue);
      break;
    case Picture::Print:
      p.setBrush(kPaper);
      p.drawRect(QRectF(7, 3, 10, 6));
      p.setBrush(QColor(0x8a, 0x94, 0xa3));
      p.drawRoundedRect(QRectF(2.5, 8.5, 19, 9), 2, 2);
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
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    const QString key = QString("%1-%2-%3-%4").arg(size.width()).arg(size.height()).arg(int(mode)).arg(scale);
    if (const auto found = cache_.constFind(key); found != cache_.constEnd()) return *found;
    QPixmap pixmap(size * scale);
    pixmap.fill(Qt::transparent);
    {
      QPainter p(&pixmap);
      paint(&p, QRect(QPoint(0, 0), pixmap.size()), mode, state);
    }
    pixmap.setDevicePixelRatio(scale);
    cache_.insert(key, pixmap);
    return pixmap;
  }

 private:
  Picture picture_;
  QHash<QString, QPixmap> cache_;
};

QIcon ToolIcon(Picture picture) { return QIcon(new PictureEngine(picture)); }

// The closest sans face to the original's status-bar font this machine has.
QFont StatusBarFont() {
  const QStringList families = QFontDatabase::families();
  QFont font;
  for (const char* wanted : {"Tahoma", "DejaVu Sans", "Liberation Sans", "Noto Sans", "FreeSans"}) {
    if (families.contains(wanted, Qt::CaseInsensitive)) {
      font.setFamily(wanted);
      break;
    }
  }
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  return font;
}

// Window kinds are told apart by class name, without regard to letter case or namespace.
bool ClassIs(const QWidget* widget, const char* className) {
  if (!widget) return false;
  QString name = QString::fromLatin1(widget->metaObject()->className());
  name = name.mid(name.lastIndexOf(':') + 1);
  return name.compare(className, Qt::CaseInsensitive) == 0;
}

const char kCloseMonitoringQuestion[] =
    "Você tem certeza que deseja interromper a monitoração? O registro histórico será interrompido!";

}  // namespace

// --- Construction ------------------------------------------------------------------------------------

TFormMain::TFormMain(const MainFormOptions& options, QWidget* parent) : QMainWindow(parent) {
  // The machine's serial ports are asked for now and numbered when the stored network is applied.
  portsAhead_ = QtSerialPortsAhead();
  setObjectName("FormMain");
  setWindowTitle("Kova Ostrevia 1.70");
  setAttribute(Qt::WA_QuitOnClose, true);
  translationPath_ = options.translationPath.isEmpty() ? ToQString(TranslationFilePath()) : options.translationPath;
  commandLineFile_ = options.commandLineFile;
  if (commandLineFile_.isNull() && options.useApplicationArguments) {
    commandLineFile_ = QCoreApplication::arguments().value(1);
  }

  // The components.
  mdiArea_ = new QMdiArea(this);
  mdiArea_->setObjectName("MDIClient");
  mdiArea_->setBackground(QColor(0x80, 0x80, 0x80));
  setCentralWidget(mdiArea_);
  BuildMenus();
  BuildToolBar();
  statusBar_ = new QStatusBar(this);
  statusBar_->setObjectName("StatusBar");
  statusBar_->setSizeGripEnabled(true);
  statusBar_->setFont(StatusBarFont());
  setStatusBar(statusBar_);
  timerMain_ = new QTimer(this);
  timerMain_->setObjectName("TimerMain");
  timerMain_->setInterval(1000);
  connect(timerMain_, &QTimer::timeout, this, &TFormMain::TimerMainTimer);

  resize(818, 622);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - QPoint(818 / 2, 622 / 2));
  }

  // 1. The built-in message texts.
  messages_ = MessageTable(MainBuiltInTexts());
  // 2. The translation file beside the program.
  TranslationList& translation = ProgramTranslation();
  translation.Load(translationPath_.toStdString());
  // 3. Translated when it was read.
  if (translation.Loaded()) Language();
  // The poll's status line begins with this table's text 30.
  SetCommErrorPrefix(messages_[kTextCommError]);
  SetLinkLostTexts(messages_[kTextLinkLost], messages_[kTextLinkRetrying]);
  // 4. Counters and references.
  ResetCounters(state_);
  // 5.
  state_.FirstActivation = true;
  // 6. The pen menu starts hidden; the window that uses it shows it.
  for (QAction* pen : penMenuItems_) {
    pen->setEnabled(false);
    pen->setVisible(false);
  }
  SetCommandEnabled("MonitorMenu", false);
  SetCommandEnabled("PenasMenuItem", false);
  // 7. ConstantLines: created with the monitoring environment (FormCreate), once the threads exist.

  FormCreate();
}

TFormMain::~TFormMain() {
  destroying_ = true;
  // Closing without FormClose (a test, an error): the threads still stop before anything goes.
  if (recorderThread_) recorderThread_->Suspend();
  if (pollThread_) pollThread_->Suspend();
  // The child windows go while the lists and the environment their models use are still there (the
  // members go before the widgets the base class frees).
  if (mdiArea_) qDeleteAll(mdiArea_->subWindowList());
}

QAction* TFormMain::AddItem(QMenu* menu, const char* name) {
  auto* item = new QAction(this);
  item->setObjectName(name);
  menu->addAction(item);
  commands_.insert(name, item);
  return item;
}

void TFormMain::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu1");
  auto menu = [this, bar](const char* name, QMenu* parentMenu = nullptr) {
    auto* m = new QMenu(parentMenu ? static_cast<QWidget*>(parentMenu) : bar);
    m->setObjectName(name);
    m->menuAction()->setObjectName(QString(name) + "Action");
    if (parentMenu) parentMenu->addMenu(m);
    else bar->addMenu(m);
    commands_.insert(name, m);
    return m;
  };

  QMenu* file = menu("Arquivo1");
  AddItem(file, "ItemOpen");
  AddItem(file, "ItemSave");
  AddItem(file, "ItemSaveAs");
  connect(AddItem(file, "Fechar1"), &QAction::triggered, this, &TFormMain::Fechar1Click);
  connect(AddItem(file, "FecharTodos1"), &QAction::triggered, this, &TFormMain::FecharTodos1Click);
  file->addSeparator();
  AddItem(file, "ItemExport");
  QAction* expSel = AddItem(file, "ItemExpSel");
  // The CSV of the span in view goes with the text export of it, enabled exactly when it is.
  QAction* expCsv = AddItem(file, "ItemExpCsv");
  connect(expCsv, &QAction::triggered, this, &TFormMain::ItemExpCsvClick);
  connect(expSel, &QAction::changed, expCsv, [expSel, expCsv] { expCsv->setEnabled(expSel->isEnabled()); });
  AddItem(file, "ItemExpXLS");
  AddItem(file, "ItemImport")->setVisible(false);  // import was never offered
  file->addSeparator();
  AddItem(file, "ItemConfigPrinter");
  AddItem(file, "ItemPrint");
  file->addSeparator();
  connect(AddItem(file, "ItemExit"), &QAction::triggered, this, &TFormMain::ItemExitClick);

  QMenu* edit = menu("Editar1");
  AddItem(edit, "ItemCopy");
  edit->addSeparator();
  AddItem(edit, "MonitorMenu");
  QMenu* pens = menu("PenasMenuItem", edit);
  for (int pen = 1; pen <= 16; ++pen) {
    // Named by the pen's number followed by 1: Pena11 ... Pena161, the eighth in small letters.
    const QString name = (pen == 8 ? QString("pena") : QString("Pena")) + QString::number(pen) + "1";
    QAction* item = AddItem(pens, qPrintable(name));
    item->setText(QString("Pena %1").arg(pen));
    penMenuItems_[static_cast<size_t>(pen - 1)] = item;
  }

  QMenu* view = menu("Visualizar1");
  for (const char* name : {"ItemGraphic", "ItemList", "ItemMergeGraphic", "ItemJoinGraphic"}) AddItem(view, name);
  view->addSeparator();
  for (const char* name : {"ItemZoomRange", "ItemZoomIn", "ItemZoomOut", "Item100percent"}) AddItem(view, name);

  QMenu* device = menu("Dispositivo1");
  for (const char* name : {"ItemDeviceConfigure", "ItemDeviceUpload", "ItemDeviceMonitor", "DumpOpc"}) {
    AddItem(device, name);
  }

  QMenu* settings = menu("ItemConfiguracoes");
  AddItem(settings, "ItemConfiguradores");
  AddItem(settings, "ItemPreferencias");
  AddItem(settings, "ItemPublicacao");

  QMenu* window = menu("Janela1");
  connect(AddItem(window, "ItemCascade"), &QAction::triggered, this, &TFormMain::ItemCascadeClick);
  connect(AddItem(window, "ItemArrangeIcons"), &QAction::triggered, this, &TFormMain::ItemArrangeIconsClick);
  connect(AddItem(window, "ItemVerticalTile"), &QAction::triggered, this, &TFormMain::ItemVerticalTileClick);
  connect(AddItem(window, "ItemHorizontalTile"), &QAction::triggered, this, &TFormMain::ItemHorizontalTileClick);
  connect(AddItem(window, "ItemRestoreAll"), &QAction::triggered, this, &TFormMain::ItemRestoreAllClick);
  connect(AddItem(window, "ItemMinimizeAll"), &QAction::triggered, this, &TFormMain::ItemMinimizeAllClick);
  connect(AddItem(window, "ItemCloseAll"), &QAction::triggered, this, &TFormMain::ItemCloseAllClick);
  // Below the window commands, the child windows by caption: a click brings one forward.
  QAction* childrenStart = window->addSeparator();
  childrenStart->setObjectName("JanelaChildren");
  connect(window, &QMenu::aboutToShow, this, [this, window, childrenStart] {
    const QList<QAction*> actions = window->actions();
    for (qsizetype i = actions.indexOf(childrenStart) + 1; i < actions.size(); ++i) {
      window->removeAction(actions[i]);
      actions[i]->deleteLater();
    }
    const QList<QMdiSubWindow*> children = mdiArea_->subWindowList(QMdiArea::CreationOrder);
    childrenStart->setVisible(!children.isEmpty());
    int n = 0;
    for (QMdiSubWindow* child : children) {
      QAction* item = window->addAction(QString("&%1 %2").arg(++n).arg(child->windowTitle()));
      item->setCheckable(true);
      item->setChecked(child == mdiArea_->currentSubWindow());
      connect(item, &QAction::triggered, this, [this, child = QPointer<QMdiSubWindow>(child)] {
        if (child) mdiArea_->setActiveSubWindow(child);
      });
    }
  });

  QMenu* help = menu("Ajuda1");
  connect(AddItem(help, "ItemContents"), &QAction::triggered, this, &TFormMain::ItemContentsClick);
  connect(AddItem(help, "ItemAbout"), &QAction::triggered, this, &TFormMain::ItemAboutClick);

  // The export button's pop-up menu.
  popExport_ = new QMenu(this);
  popExport_->setObjectName("popExport");
  for (const char* name : {"ExpAll", "ExpSel", "ExpCsv", "ExpXLS"}) AddItem(popExport_, name);
  connect(qobject_cast<QAction*>(commands_.value("ExpCsv")), &QAction::triggered, this, &TFormMain::ItemExpCsvClick);

  for (const BuiltInText& caption : MainMenuCaptions()) SetCaption(caption.target, ToQString(caption.text));
}

QToolButton* TFormMain::AddButton(const char* name, const QIcon& icon) {
  auto* button = new QToolButton(toolBar_);
  button->setObjectName(name);
  button->setIcon(icon);
  button->setAutoRaise(true);
  toolBarActions_.insert(name, toolBar_->addWidget(button));
  commands_.insert(name, button);
  return button;
}

void TFormMain::BuildToolBar() {
  toolBar_ = new QToolBar(this);
  toolBar_->setObjectName("ToolBar1");
  toolBar_->setMovable(false);
  toolBar_->setFloatable(false);
  toolBar_->setIconSize(QSize(24, 24));
  toolBar_->toggleViewAction()->setEnabled(false);
  addToolBar(Qt::TopToolBarArea, toolBar_);

  AddButton("SpeedButtonOpen", ToolIcon(Picture::Open));
  AddButton("SpeedButtonSave", ToolIcon(Picture::Save));
  QToolButton* exportButton = AddButton("SpeedButtonExport", ToolIcon(Picture::Export));
  exportButton->setMenu(popExport_);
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

// --- Commands by name ----------------------------------------------------------------------------------

void TFormMain::SetCaption(std::string_view name, const QString& text) {
  QObject* command = commands_.value(ToQString(name));
  if (auto* menu = qobject_cast<QMenu*>(command)) menu->setTitle(text);
  else if (auto* item = qobject_cast<QAction*>(command)) item->setText(text);
  else if (auto* button = qobject_cast<QToolButton*>(command)) button->setText(text);
}

void TFormMain::SetHint(std::string_view name, const QString& text) {
  QObject* command = commands_.value(ToQString(name));
  if (auto* button = qobject_cast<QToolButton*>(command)) {
    button->setToolTip(text);
    button->setStatusTip(text);
  } else if (auto* item = qobject_cast<QAction*>(command)) {
    item->setToolTip(text);
    item->setStatusTip(text);
  }
}

QString TFormMain::Caption(std::string_view name) const {
  QObject* command = commands_.value(ToQString(name));
  if (auto* menu = qobject_cast<QMenu*>(command)) return menu->title();
  if (auto* item = qobject_cast<QAction*>(command)) return item->text();
  if (auto* button = qobject_cast<QToolButton*>(command)) return button->text();
  return {};
}

QString TFormMain::Hint(std::string_view name) const {
  QObject* command = commands_.value(ToQString(name));
  if (auto* button = qobject_cast<QToolButton*>(command)) return button->toolTip();
  if (auto* item = qobject_cast<QAction*>(command)) return item->toolTip();
  return {};
}

void TFormMain::SetCommandEnabled(std::string_view name, bool enabled) {
  QObject* command = commands_.value(ToQString(name));
  if (auto* menu = qobject_cast<QMenu*>(command)) menu->menuAction()->setEnabled(enabled);
  else if (auto* item = qobject_cast<QAction*>(command)) item->setEnabled(enabled);
  else if (auto* button = qobject_cast<QToolButton*>(command)) {
    // The tool bar gives its button the enabled state of the button's place again whenever the
    // place is shown: both must say the same.
    if (QAction* place = toolBarActions_.value(ToQString(name))) place->setEnabled(enabled);
    button->setEnabled(enabled);
  }
}

bool TFormMain::CommandEnabled(std::string_view name) const {
  QObject* command = commands_.value(ToQString(name));
  if (auto* menu = qobject_cast<QMenu*>(command)) return menu->menuAction()->isEnabled();
  if (auto* item = qobject_cast<QAction*>(command)) return item->isEnabled();
  if (auto* button = qobject_cast<QToolButton*>(command)) return button->isEnabled();
  return false;
}

void TFormMain::SetCommandVisible(std::string_view name, bool visible) {
  QObject* command = commands_.value(ToQString(name));
  if (auto* menu = qobject_cast<QMenu*>(command)) menu->menuAction()->setVisible(visible);
  else if (auto* item = qobject_cast<QAction*>(command)) item->setVisible(visible);
  else if (QAction* place = toolBarActions_.value(ToQString(name))) place->setVisible(visible);
}

bool TFormMain::CommandVisible(std::string_view name) const {
  QObject* command = commands_.value(ToQString(name));
  if (auto* menu = qobject_cast<QMenu*>(command)) return menu->menuAction()->isVisible();
  if (auto* item = qobject_cast<QAction*>(command)) return item->isVisible();
  if (QAction* place = toolBarActions_.value(ToQString(name))) return place->isVisible();
  return false;
}

// --- Translation ---------------------------------------------------------------------------------------

void TFormMain::Language() {
  const TranslationList& translation = ProgramTranslation();
  const TranslationPass pass = TranslateMainWindow(
      translation, messages_, [this](std::string_view target, const std::string& text) { SetCaption(target, ToQString(text)); },
      [this](std::string_view target, const std::string& text) { SetHint(target, ToQString(text)); });
  // A short file does not stop the program: the missing lines keep their built-in texts; say so once.
  const std::string warning = pass.WarningOnce();
  if (!warning.empty()) qWarning("ostrevia: %s", warning.c_str());
}

// --- Creation, show, activation ----------------------------------------------------------------------

void TFormMain::FormCreate() {
  // 1-3. The settings store, the program key (with the one-time migration), the preferences.
  settingsStore_ = std::make_unique<SettingsStore>(SettingsStore::DefaultPath());
  if (!settingsStore_->LoadError().empty()) {
    qWarning("ostrevia: %s", settingsStore_->LoadError().c_str());
  }
  SettingsNames names;
  names.AutoComm = messages_[kTextAutoCommName];
  OpenProgramKey(*settingsStore_, names);
  state_.Preferences = LoadPreferences(*settingsStore_, names);
  SetCommandVisible("DumpOpc", state_.Preferences.DebugEnabled);
  SetCommandEnabled("DumpOpc", state_.Preferences.DebugEnabled);
  SetCommandVisible("SButtonPlayComm", !state_.Preferences.AutoComm);
  SetCommandVisible("SButtonStopComm", !state_.Preferences.AutoComm);
  // Port numbers resolve through the port map of this program's own store.
  Link().SetPortResolver(PortResolverFor(*settingsStore_));
  // 4.
  timerMain_->start();
  // 5. DeviceList and RecorderList, with the network configuration dialogs.
  network_ = std::make_unique<DeviceNetwork>();
  formConfigure_ = new TFormConfigure(*network_, this);
  formConfigure_->SetStore(settingsStore_.get());
  formConfigure_->UsePortsAhead(std::move(portsAhead_));
  formConfigure_->showHelp = [this] { ItemContentsClick(); };
  formConfigure_->FormAdvance()->pollPeriod = [this] { return pollThread_ ? pollThread_->GetPollPeriod() : 1000; };
  formConfigure_->FormAdvance()->setPollPeriod = [this](int ms, const QString& text) {
    state_.AcquisitionIntervalText = text.toStdString();
    if (pollThread_) pollThread_->SetPollPeriod(ms);
  };
  formProgress_ = new TFormProgress(this);
  formPrefs_ = new TFormPrefs(this);
  formPrefs_->showHelp = [this] { OpenHelp(); };
  connect(qobject_cast<QAction*>(commands_.value("ItemPreferencias")), &QAction::triggered, this,
          &TFormMain::ItemPreferenciasClick);
  for (const char* name : {"ItemDeviceConfigure", "SpeedButtonDeviceConfigure"}) {
    QObject* command = commands_.value(name);
    if (auto* item = qobject_cast<QAction*>(command)) {
      connect(item, &QAction::triggered, this, &TFormMain::ItemDeviceConfigureClick);
    } else if (auto* button = qobject_cast<QToolButton*>(command)) {
      connect(button, &QToolButton::clicked, this, &TFormMain::ItemDeviceConfigureClick);
    }
  }
  // 6. Both threads run from now on; their steps are attached by the poll and the recorder.
  pollThread_ = std::make_unique<uThreadMain>();
  recorderThread_ = std::make_unique<uThreadHist>();
  pollThread_->Start();
  recorderThread_->Start();
  formConfigure_->SetPollThread(pollThread_.get());
  BuildMonitoring();
  BuildHistory();
  ConnectCollectCommands();
  ConnectCombineCommands();
  ConnectListCommands();
  BuildTools();
  ConnectPrintCommands();
  BuildPublishing();
}

void TFormMain::ItemDeviceConfigureClick() {
  formConfigure_->exec();
  state_.Communication = network_->Config.Settings();
  FollowNetworkSettings();
}

void TFormMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!shown_) {
    shown_ = true;
    FormShow();
    // A program just started takes the focus, so its first activation follows even where no
    // window manager hands it over.
    QTimer::singleShot(0, this, [this] {
      if (!isActiveWindow()) activateWindow();
    });
  }
}

void TFormMain::FormShow() {
  // A damaged settings file is told once: the store kept a copy of it and rewrote it with what it read.
  if (!settingsStore_->LoadError().empty()) ShowMessage(QString::fromStdString(settingsStore_->LoadError()));
  const QString& p = commandLineFile_;
  if (!p.isEmpty()) {
    const StartupFile kind = ClassifyStartupArgument(p.toStdString());
    const LoadOutcome monitor = kind.monitorFile ? hooks_.loadMonitorFile(p) : LoadOutcome::Done;
    if (monitor == LoadOutcome::Failed) {
      ShowMessage(ToQString(messages_[kTextFilePrefix]) + p + ToQString(messages_[kTextNotExistSuffix]));
    }
    // A history file the reader rejects has said so itself, in its window.
    if (kind.historyFile) hooks_.openHistoryWindow(p);
    // The active child's activation handler runs once so that the menus follow it.
    if (QMdiSubWindow* active = mdiArea_->activeSubWindow()) {
      QWidget* child = active->widget();
      if (ClassIs(child, "TFormGraph") || ClassIs(child, "TFormFile") || ClassIs(child, "TFormFileOld")) {
        QMetaObject::invokeMethod(child, "FormActivate", Qt::DirectConnection);
      }
    }
  } else {
    // The stored network, and its devices. The stored "Port" is an index into the machine's port list,
    // which is therefore filled first.
    formConfigure_->FillPortList();
    state_.Communication = LoadCommunicationSettings(*settingsStore_);
    const ApplyResult applied = network_->Load(state_.Communication, pollThread_.get());
    formConfigure_->ShowSettings();
    FollowNetworkSettings();
    if (!applied.ok) ShowMessage(QString::fromStdString(applied.error));
  }
  pollThread_->SetPollPeriod(PollPeriodFromText(state_.AcquisitionIntervalText));
  state_.StartFolder = QDir::currentPath().toStdString();
}

void TFormMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TFormMain::FormActivate() {
  if (!state_.FirstActivation) return;
  state_.FirstActivation = false;
  const TranslationList& translation = ProgramTranslation();
  QString caption = ToQString(kSplashCaption);
  if (translation.Loaded()) {
    TranslationPass pass(translation);
    std::string text;
    if (pass.Text(kSplashCaptionLine, {}, text)) caption = ToQString(text);
    const std::string warning = pass.WarningOnce();
    if (!warning.empty()) qWarning("ostrevia: %s", warning.c_str());
  }
  auto* splash = new TSplashForm(caption, this);
  splash->show();
}

// --- The main timer ------------------------------------------------------------------------------------

void TFormMain::TimerMainTimer() {
  QPalette palette = statusBar_->palette();
  palette.setColor(QPalette::WindowText, Qt::red);
  statusBar_->setPalette(palette);
  statusBar_->showMessage(ToQString(CommStatusText()));
  ShowPublishStatus();

  const TimerEnables enables =
      MainTimerEnables(state_.MonitorWindowCount, state_.HistoryChartCount, pollThread_ && pollThread_->GetPollEnabled());
  for (std::string_view name : kDocumentCommands) SetCommandEnabled(name, enables.documentCommands);
  if (enables.configurators) {
    for (std::string_view name : kConfiguratorCommands) SetCommandEnabled(name, *enables.configurators);
  }
}

void TFormMain::SButtonPlayCommClick() {
  if (!pollThread_) return;
  if (!pollThread_->GetPollEnabled()) pollThread_->SetPollEnabled(true);
  SetCommandEnabled("SButtonPlayComm", false);
  SetCommandEnabled("SButtonStopComm", true);
}

void TFormMain::SButtonStopCommClick() {
  if (!pollThread_) return;
  if (pollThread_->GetPollEnabled()) pollThread_->SetPollEnabled(false);
  SetCommandEnabled("SButtonPlayComm", true);
  SetCommandEnabled("SButtonStopComm", false);
}

// --- Child windows -------------------------------------------------------------------------------------

QList<QMdiSubWindow*> TFormMain::ChildWindows() const {
  QList<QMdiSubWindow*> children = mdiArea_->subWindowList(QMdiArea::StackingOrder);
  std::reverse(children.begin(), children.end());
  return children;
}

bool TFormMain::AnotherMonitorWindowExists(const QWidget* except) const {
  for (QMdiSubWindow* child : ChildWindows()) {
    QWidget* w = child->widget();
    if (ClassIs(w, "TFormGraph") && w != except && child != except) return true;
  }
  return false;
}

bool TFormMain::AnotherHistoryWindowExists(const QWidget* except) const {
  for (QMdiSubWindow* child : ChildWindows()) {
    QWidget* w = child->widget();
    const bool history = ClassIs(w, "TFormFile") || ClassIs(w, "TFormFileOld");
    if (history && (except == nullptr || (w != except && child != except))) return true;
  }
  return false;
}

void TFormMain::HidePenMenu() {
  for (QAction* pen : penMenuItems_) {
    pen->setEnabled(false);
    pen->setVisible(false);
  }
  SetCommandEnabled("PenasMenuItem", false);
}

void TFormMain::ItemCascadeClick() { mdiArea_->cascadeSubWindows(); }

void TFormMain::ItemArrangeIconsClick() {
  // Minimised children side by side along the bottom, a new row above when one is full.
  const QRect area = mdiArea_->viewport()->rect();
  int x = 0;
  int bottom = area.bottom() + 1;
  for (QMdiSubWindow* child : mdiArea_->subWindowList(QMdiArea::CreationOrder)) {
    if (!child->isMinimized() || child->isHidden()) continue;
    const QSize size = child->size();
    if (x > 0 && x + size.width() > area.width()) {
      x = 0;
      bottom -= size.height();
    }
    child->move(x, bottom - size.height());
    x += size.width();
  }
}

void TFormMain::Tile(bool vertical) {
  QList<QMdiSubWindow*> children;
  for (QMdiSubWindow* child : mdiArea_->subWindowList(QMdiArea::CreationOrder)) {
    if (!child->isHidden() && !child->isMinimized()) children.append(child);
  }
  if (children.isEmpty()) return;
  const int n = static_cast<int>(children.size());
  // Up to three side by side (vertical) or one above the other (horizontal), a grid beyond that.
  const int lanes = n <= 3 ? n : static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  const QRect area = mdiArea_->viewport()->rect();
  int index = 0;
  for (int lane = 0; lane < lanes; ++lane) {
    // Later lanes take the extra windows.
    const int inLane = n / lanes + (lane >= lanes - n % lanes ? 1 : 0);
    for (int cell = 0; cell < inLane; ++cell, ++index) {
      QRect r;
      if (vertical) {
        const int x0 = area.width() * lane / lanes, x1 = area.width() * (lane + 1) / lanes;
        const int y0 = area.height() * cell / inLane, y1 = area.height() * (cell + 1) / inLane;
        r = QRect(x0, y0, x1 - x0, y1 - y0);
      } else {
        const int y0 = area.height() * lane / lanes, y1 = area.height() * (lane + 1) / lanes;
        const int x0 = area.width() * cell / inLane, x1 = area.width() * (cell + 1) / inLane;
        r = QRect(x0, y0, x1 - x0, y1 - y0);
      }
      QMdiSubWindow* child = children[index];
      if (child->isMaximized()) child->showNormal();
      child->setGeometry(r);
    }
  }
}

void TFormMain::ItemVerticalTileClick() { Tile(true); }
void TFormMain::ItemHorizontalTileClick() { Tile(false); }

void TFormMain::ItemMinimizeAllClick() {
  const QList<QMdiSubWindow*> children = ChildWindows();
  for (auto it = children.rbegin(); it != children.rend(); ++it) (*it)->showMinimized();
}

void TFormMain::ItemRestoreAllClick() {
  // Six passes: restoring one child can change the state of another (a maximised one takes others along).
  for (int pass = 0; pass < 6; ++pass) {
    const QList<QMdiSubWindow*> children = ChildWindows();
    for (auto it = children.rbegin(); it != children.rend(); ++it) (*it)->showNormal();
  }
}

void TFormMain::ItemCloseAllClick() {
  const QList<QMdiSubWindow*> children = ChildWindows();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (QPointer<QMdiSubWindow> child = *it) child->close();
  }
}

void TFormMain::Fechar1Click() {
  if (QMdiSubWindow* active = mdiArea_->activeSubWindow()) active->close();
}

void TFormMain::FecharTodos1Click() {
  const QList<QMdiSubWindow*> children = ChildWindows();
  for (QMdiSubWindow* raw : children) {
    if (QPointer<QMdiSubWindow> child = raw) child->close();
  }
}

// --- Help and about --------------------------------------------------------------------------------------

void TFormMain::ItemContentsClick() { OpenHelp(); }

void TFormMain::ItemAboutClick() {
  auto* about = findChild<TFormAbout*>("FormAbout");
  if (!about) about = new TFormAbout(this);
  about->exec();
}

void TFormMain::FormKeyDown(int key) {
  if (key == Qt::Key_F1) OpenHelp();
}

void TFormMain::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    FormKeyDown(event->key());
    event->accept();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void TFormMain::ShowMessage(const QString& text) {
  ostrevia::ShowMessage(this, text);
}

// --- Shutdown ----------------------------------------------------------------------------------------------

void TFormMain::ItemExitClick() { close(); }

// --- Preferences ---------------------------------------------------------------------------------------

void TFormMain::ItemPreferenciasClick() {
  formPrefs_->Load(EditFromState(state_.Preferences));
  if (formPrefs_->exec() == QDialog::Accepted) ApplyPreferences(formPrefs_->Edit());
}

void TFormMain::ApplyPreferences(const PreferencesEdit& edit) {
  ApplyEdit(edit, state_.Preferences);
  FollowNetworkSettings();
  const bool polling = pollThread_ && pollThread_->GetPollEnabled();
  const CommunicationButtons buttons =
      CommunicationAfterOk(state_.Preferences.AutoComm, state_.MonitorWindowCount, polling);
  SetCommandVisible("SButtonPlayComm", buttons.shown);
  SetCommandVisible("SButtonStopComm", buttons.shown);
  if (buttons.changeEnabled) {
    SetCommandEnabled("SButtonPlayComm", buttons.playEnabled);
    SetCommandEnabled("SButtonStopComm", buttons.stopEnabled);
  }
  if (buttons.startPolling) pollThread_->SetPollEnabled(true);
  for (QMdiSubWindow* sub : mdiArea_->subWindowList()) {
    if (auto* chart = dynamic_cast<ChartPreferencesTarget*>(sub->widget())) {
      sub->widget()->setUpdatesEnabled(false);
      chart->ApplyChartPreferences(state_.Preferences);
      sub->widget()->setUpdatesEnabled(true);
    }
  }
  SettingsNames names;
  names.AutoComm = messages_[kTextAutoCommName];
  if (!SavePreferences(*settingsStore_, names, state_.Preferences)) {
    ostrevia::ShowMessage(this, QString::fromUtf8("Erro ao salvar configurações !"), MessageIcon::Warning,
                          QString::fromUtf8("Atenção"));
  }
}

bool TFormMain::FormCloseQuery() {
  // One question per attempt, to the first unconfirmed monitoring window.
  for (QMdiSubWindow* child : ChildWindows()) {
    QWidget* w = child->widget();
    if (!w || !w->objectName().contains("FormGraph") || w->property("CloseConfirmed").toBool()) continue;
    const QVariant own = w->property("CloseQuestion");
    const bool yes = Confirm(this, own.isValid() ? own.toString() : QString::fromUtf8(kCloseMonitoringQuestion));
    w->setProperty("CloseConfirmed", yes);
    return yes;
  }
  return true;
}

void TFormMain::closeEvent(QCloseEvent* event) {
  if (closed_) {
    event->accept();
    return;
  }
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  // Then every child is asked, as the platform does; a child that refuses keeps everything open.
  for (QMdiSubWindow* child : ChildWindows()) {
    QWidget* w = child->widget();
    bool canClose = true;
    if (w && w->metaObject()->indexOfMethod("FormCloseQuery()") >= 0) {
      QMetaObject::invokeMethod(w, "FormCloseQuery", Qt::DirectConnection, Q_RETURN_ARG(bool, canClose));
    }
    if (!canClose) {
      event->ignore();
      return;
    }
  }
  FormClose();
  event->accept();
}

void TFormMain::FormClose() {
  if (closed_) return;
  closed_ = true;
  // 1.
  timerMain_->stop();
  // 2. The monitoring windows learn that the program is closing.
  for (QMdiSubWindow* child : ChildWindows()) {
    if (QWidget* w = child->widget(); w && w->objectName().contains("FormGraph")) w->setProperty("Closing", true);
  }
  // 3.
  {
    std::lock_guard<std::mutex> lock(NetworkLock());
    if (DDM_IfDriverExist()) DDM_CloseDriver();
  }
  // 4. No poll step runs from here on.
  pollThread_->Suspend();
  // The publisher says "offline" and keeps in its queue what the broker has not taken.
  if (publishing_) publishing_->Stop();
  // 5-6. The devices of the applied labels, then the two lists.
  network_->RemoveAppliedDevices();
  {
    std::lock_guard<std::mutex> lock(NetworkLock());
    network_->Devices.Clear();
    network_->Recorders.Clear();
  }
  // 7.
  ProgramTranslation().Clear();
  // 8. The debug flag goes back only once settings were ever saved.
  if (settingsStore_->KeyExists(messages_[59])) WriteDebugFlag(*settingsStore_, state_.Preferences.DebugEnabled);
  // 9.
  settingsStore_.reset();
  // 10-11. The recorder first, then the poll; each ends its current step and its loop.
  recorderThread_->Suspend();
  recorderThread_->Terminate();
  recorderThread_->Join();
  recorderThread_.reset();
  pollThread_->Terminate();
  pollThread_->Join();
  pollThread_.reset();
  // 12. ConstantLines go with the monitoring windows' shared record (not built yet).
}

}  // namespace ostrevia
