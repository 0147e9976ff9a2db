// The main window's child windows: which kinds are open, and the Janela menu's arrangements.
#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/main_form.h"

namespace ostrevia {

// Window kinds are told apart by class name, without regard to letter case or namespace.
bool IsWindowOfClass(const QWidget* widget, const char* className) {
  if (!widget) return false;
  QString name = QString::fromLatin1(widget->metaObject()->className());
  name = name.mid(name.lastIndexOf(':') + 1);
  return name.compare(className, Qt::CaseInsensitive) == 0;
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
    if (IsWindowOfClass(w, "TFormGraph") && w != except && child != except) return true;
  }
  return false;
}

bool TFormMain::AnotherHistoryWindowExists(const QWidget* except) const {
  for (QMdiSubWindow* child : ChildWindows()) {
    QWidget* w = child->widget();
    const bool history = IsWindowOfClass(w, "TFormFile") || IsWindowOfClass(w, "TFormFileOld");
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

}  // namespace ostrevia
