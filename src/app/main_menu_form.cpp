// The main window's menus and its commands by component name: captions, hints, enabling and
// visibility, and the translation of all of them.
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QToolButton>

#include "app/main_form.h"
#include "base/translation.h"
#include "ui/qt_text.h"

namespace ostrevia {

// Registers the action under its name, which is how captions, hints and states reach it later.
// Names must be unique, because a second insert would replace the first entry. The action belongs
// to the main window, not to the menu that shows it, and has no text yet.
QAction* TFormMain::AddItem(QMenu* menu, const char* name) {
  auto* item = new QAction(this);
  item->setObjectName(name);
  menu->addAction(item);
  commands_.insert(name, item);
  return item;
}

// Builds the structure first and fills in the captions at the end. Items left unconnected here,
// such as ItemZoomRange, get their handlers by name elsewhere.
void TFormMain::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu1");
  auto menu = [this, bar](const char* name, QMenu* parentMenu = nullptr) {
    auto* m = new QMenu(parentMenu ? static_cast<QWidget*>(parentMenu) : bar);
    m->setObjectName(name);
    // A menu and its entry in the parent are two objects, so the entry gets its own name:
    // PenasMenuItem has the entry PenasMenuItemAction.
    m->menuAction()->setObjectName(QString(name) + "Action");
    if (parentMenu) parentMenu->addMenu(m);
    else bar->addMenu(m);
    // The table holds the QMenu itself, not its entry, so the functions that look commands up by
    // name need a separate branch for menus.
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
  // The changed signal also fires for a new text or visibility; setting the same enabled state
  // again then does nothing. The link runs one way only: ItemExpSel leads and ItemExpCsv follows.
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
    // The buffer from qPrintable lasts only until this statement ends, which is enough because
    // AddItem stores the name as QString copies.
    QAction* item = AddItem(pens, qPrintable(name));
    item->setText(QString("Pena %1").arg(pen));
    // Pen 1 goes to slot 0 and pen 16 to slot 15, the same order in which ShowHistoryPenMenu reads
    // its items.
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
  // The window entries are rebuilt each time the menu opens, so nothing has to update them when a
  // child window opens, closes or changes its title.
  connect(window, &QMenu::aboutToShow, this, [this, window, childrenStart] {
    // The loop works on this copy, because removing actions changes the menu's own list.
    const QList<QAction*> actions = window->actions();
    // Everything after the separator is removed and deleted, so a fixed command must be added
    // before it. Were the separator the 8th action, at index 7, removal would start at index 8.
    for (qsizetype i = actions.indexOf(childrenStart) + 1; i < actions.size(); ++i) {
      window->removeAction(actions[i]);
      // Removing an action from the menu does not delete it. Deletion waits for the event loop, so
      // an action whose signal is still being handled stays valid until then.
      actions[i]->deleteLater();
    }
    // Creation order keeps the numbers steady when another window becomes active.
    const QList<QMdiSubWindow*> children = mdiArea_->subWindowList(QMdiArea::CreationOrder);
    childrenStart->setVisible(!children.isEmpty());
    int n = 0;
    for (QMdiSubWindow* child : children) {
      // The first window reads "&1" and its title, so the digit is its access key; the tenth
      // starts with "&10" and shares the key 1. The title is put in last, so a "%1" within it
      // stays plain text.
      QAction* item = window->addAction(QString("&%1 %2").arg(++n).arg(child->windowTitle()));
      item->setCheckable(true);
      item->setChecked(child == mdiArea_->currentSubWindow());
      // An entry lives on until the menu next opens, and its window may be gone by then. The
      // guarded pointer turns null in that case and the click does nothing.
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
  // The loop above drops the pointers AddItem returns, so the action is fetched back by name. It
  // shares its handler with ItemExpCsv.
  connect(qobject_cast<QAction*>(commands_.value("ExpCsv")), &QAction::triggered, this, &TFormMain::ItemExpCsvClick);

  // This has to come last: SetCaption silently skips a name that is not registered yet, and the
  // item would stay without its caption.
  for (const BuiltInText& caption : MainMenuCaptions()) SetCaption(caption.target, ToQString(caption.text));
}

// --- Commands by name ----------------------------------------------------------------------------------

void TFormMain::SetCaption(std::string_view name, const QString& text) {
  // An unknown name gives null, every cast of null gives null, and the call has no effect. A
  // misspelt name therefore goes unnoticed.
  QObject* command = commands_.value(ToQString(name));
  if (auto* menu = qobject_cast<QMenu*>(command)) menu->setTitle(text);
  else if (auto* item = qobject_cast<QAction*>(command)) item->setText(text);
  else if (auto* button = qobject_cast<QToolButton*>(command)) button->setText(text);
}

// Sets the hint both as tool tip and as the text for the status bar. Menus have no branch here, so
// a hint for one is dropped.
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

// Reading the tool tip is enough, since SetHint writes the same text to both places. Menus and
// unknown names give an empty string.
QString TFormMain::Hint(std::string_view name) const {
  QObject* command = commands_.value(ToQString(name));
  if (auto* button = qobject_cast<QToolButton*>(command)) return button->toolTip();
  if (auto* item = qobject_cast<QAction*>(command)) return item->toolTip();
  return {};
}

void TFormMain::SetCommandEnabled(std::string_view name, bool enabled) {
  QObject* command = commands_.value(ToQString(name));
  // A menu is enabled through its entry in the parent menu, so a disabled one is greyed there and
  // can't be opened.
  if (auto* menu = qobject_cast<QMenu*>(command)) menu->menuAction()->setEnabled(enabled);
  else if (auto* item = qobject_cast<QAction*>(command)) item->setEnabled(enabled);
  else if (auto* button = qobject_cast<QToolButton*>(command)) {
    // The tool bar gives its button the enabled state of the button's place again whenever the
    // place is shown: both must say the same.
    if (QAction* place = toolBarActions_.value(ToQString(name))) place->setEnabled(enabled);
    button->setEnabled(enabled);
  }
}

// For a button the answer also depends on its parents: inside a disabled tool bar it is false even
// after SetCommandEnabled was given true. Unknown names count as disabled.
bool TFormMain::CommandEnabled(std::string_view name) const {
  QObject* command = commands_.value(ToQString(name));
  if (auto* menu = qobject_cast<QMenu*>(command)) return menu->menuAction()->isEnabled();
  if (auto* item = qobject_cast<QAction*>(command)) return item->isEnabled();
  if (auto* button = qobject_cast<QToolButton*>(command)) return button->isEnabled();
  return false;
}

// A button is shown or hidden through its place in the tool bar, because the bar sets the
// visibility of its widgets from their actions. A button without a place is left as it is.
void TFormMain::SetCommandVisible(std::string_view name, bool visible) {
  QObject* command = commands_.value(ToQString(name));
  if (auto* menu = qobject_cast<QMenu*>(command)) menu->menuAction()->setVisible(visible);
  else if (auto* item = qobject_cast<QAction*>(command)) item->setVisible(visible);
  else if (QAction* place = toolBarActions_.value(ToQString(name))) place->setVisible(visible);
}

// Tells whether the command is offered, not whether it is on screen: an item in a closed menu
// still counts as visible.
bool TFormMain::CommandVisible(std::string_view name) const {
  QObject* command = commands_.value(ToQString(name));
  if (auto* menu = qobject_cast<QMenu*>(command)) return menu->menuAction()->isVisible();
  if (auto* item = qobject_cast<QAction*>(command)) return item->isVisible();
  if (QAction* place = toolBarActions_.value(ToQString(name))) return place->isVisible();
  return false;
}

// --- Translation ---------------------------------------------------------------------------------------

void TFormMain::Language() {
  // The translated texts come back through SetCaption and SetHint, so the commands must be
  // registered before this runs; texts for unknown names would be lost.
  const TranslationList& translation = ProgramTranslation();
  const TranslationPass pass = TranslateMainWindow(
      translation, messages_, [this](std::string_view target, const std::string& text) { SetCaption(target, ToQString(text)); },
      [this](std::string_view target, const std::string& text) { SetHint(target, ToQString(text)); });
  // A short file does not stop the program: the missing lines keep their built-in texts; say so once.
  const std::string warning = pass.WarningOnce();
  // The warning is passed as an argument and not as the format, so a percent sign in it is printed
  // as it stands.
  if (!warning.empty()) qWarning("ostrevia: %s", warning.c_str());
}

}  // namespace ostrevia
