#include "ui/message_boxes.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace ostrevia {
namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

MessageBoxHooks PlatformMessageBoxes() {
  MessageBoxHooks hooks;
  hooks.message = [](QWidget* parent, const QString& caption, const QString& text, MessageIcon icon) {
    QMessageBox box(BoxIcon(icon), caption, text, QMessageBox::Ok, parent);
    box.exec();
  };
  hooks.question = [](QWidget* parent, const QString& caption, const QString& text) {
    return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  return hooks;
}

MessageBoxHooks& MessageBoxes() {
  static MessageBoxHooks hooks = PlatformMessageBoxes();
  return hooks;
}

void ShowMessage(QWidget* parent, const QString& text, MessageIcon icon, const QString& caption) {
  const QString shown = caption.isEmpty() ? QCoreApplication::applicationName() : caption;
  if (const auto& message = MessageBoxes().message) message(parent, shown, text, icon);
}

bool Confirm(QWidget* parent, const QString& text, const QString& caption) {
  const auto& question = MessageBoxes().question;
  return question && question(parent, caption, text);
}

ScopedMessageBoxes::ScopedMessageBoxes(bool defaultAnswer)
    : replaced_(MessageBoxes()), defaultAnswer_(defaultAnswer) {
  MessageBoxes().message = [this](QWidget*, const QString& caption, const QString& text, MessageIcon icon) {
    boxes_.append({false, caption, text, icon});
    messages_.append(text);
  };
  MessageBoxes().question = [this](QWidget*, const QString& caption, const QString& text) {
    boxes_.append({true, caption, text, MessageIcon::None});
    questions_.append(text);
    if (answers_.empty()) return defaultAnswer_;
    const bool yes = answers_.front();
    answers_.pop_front();
    return yes;
  };
}

ScopedMessageBoxes::~ScopedMessageBoxes() { MessageBoxes() = replaced_; }

void ScopedMessageBoxes::Clear() {
  boxes_.clear();
  messages_.clear();
  questions_.clear();
}

}  // namespace ostrevia
