/*
 * Puts the loaded translation's texts into a window's controls, found by object name, and into its
 * message table. One TranslationPass handles captions, hints and messages in turn, so its warning
 * is asked for only after all three.
 */
#include "ui/window_translation.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QWidget>

#include "base/translation.h"
#include "ui/qt_text.h"

namespace ostrevia {

// The QWidget test has to stay last: a menu is a window too and would get a window title instead
// of its menu title. A child widget of none of the listed kinds gives false.
bool SetControlText(QObject* control, const QString& text) {
  if (auto* menu = qobject_cast<QMenu*>(control)) menu->setTitle(text);
  else if (auto* item = qobject_cast<QAction*>(control)) item->setText(text);
  else if (auto* button = qobject_cast<QAbstractButton*>(control)) button->setText(text);
  else if (auto* label = qobject_cast<QLabel*>(control)) label->setText(text);
  else if (auto* group = qobject_cast<QGroupBox*>(control)) group->setTitle(text);
  else if (auto* widget = qobject_cast<QWidget*>(control); widget && widget->isWindow()) widget->setWindowTitle(text);
  else return false;
  return true;
}

void TranslateWindow(QWidget* window, std::span<const TranslationTarget> captions,
                     std::span<const TranslationTarget> hints, std::span<const MessageLine> messages,
                     MessageTable* table) {
  const TranslationList& translation = ProgramTranslation();
  if (!translation.Loaded()) return;
  // findChild searches only below the window, so the window's own name is compared first.
  auto find = [window](std::string_view name) -> QObject* {
    const QString wanted = ToQString(name);
    if (window->objectName() == wanted) return window;
    return window->findChild<QObject*>(wanted);
  };
  TranslationPass pass(translation);
  pass.Apply(captions, [&](std::string_view target, const std::string& text) {
    if (QObject* control = find(target)) SetControlText(control, ToQString(text));
  });
  pass.Apply(hints, [&](std::string_view target, const std::string& text) {
    // A missing target gives null, which both casts pass on as null, so it is skipped.
    QObject* control = find(target);
    if (auto* widget = qobject_cast<QWidget*>(control)) {
      widget->setToolTip(ToQString(text));
      widget->setStatusTip(ToQString(text));
    } else if (auto* item = qobject_cast<QAction*>(control)) {
      item->setToolTip(ToQString(text));
      item->setStatusTip(ToQString(text));
    }
  });
  if (table) pass.Apply(messages, *table);
  const std::string warning = pass.WarningOnce();
  // The warning goes through "%s" so that a percent sign in it is not read as a format.
  if (!warning.empty()) qWarning("ostrevia: %s", warning.c_str());
}

}  // namespace ostrevia
