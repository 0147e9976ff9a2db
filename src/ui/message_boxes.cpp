/*
 * Routes messages and questions through one shared set of replaceable functions. ShowMessage,
 * Confirm and ConfirmOrCancel look up the current hook at each call, so a replacement takes effect
 * from the next box on. ScopedMessageBoxes swaps in recording hooks and puts the earlier set back
 * when destroyed.
 */
#include "ui/message_boxes.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace ostrevia {
namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Information: return QMessageBox::Information;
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
  hooks.questionWithCancel = [](QWidget* parent, const QString& caption, const QString& text) {
    switch (QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
      case QMessageBox::Yes: return Reply::Yes;
      case QMessageBox::No: return Reply::No;
      // Closing the box without choosing Yes or No counts as Cancel.
      default: return Reply::Cancel;
    }
  };
  return hooks;
}

MessageBoxHooks& MessageBoxes() {
  static MessageBoxHooks hooks = PlatformMessageBoxes();
  return hooks;
}

// With an empty message hook the text is dropped silently.
void ShowMessage(QWidget* parent, const QString& text, MessageIcon icon, const QString& caption) {
  const QString shown = caption.isEmpty() ? QCoreApplication::applicationName() : caption;
  if (const auto& message = MessageBoxes().message) message(parent, shown, text, icon);
}

// An empty hook counts as No, so an action that needs confirmation does not go ahead unasked.
bool Confirm(QWidget* parent, const QString& text, const QString& caption) {
  const auto& question = MessageBoxes().question;
  return question && question(parent, caption, text);
}

Reply ConfirmOrCancel(QWidget* parent, const QString& text, const QString& caption) {
  const auto& question = MessageBoxes().questionWithCancel;
  return question ? question(parent, caption, text) : Reply::Cancel;
}

// The current hooks are copied before the body overwrites them. The new ones capture this, so they
// must not be called after the object is gone.
ScopedMessageBoxes::ScopedMessageBoxes(bool defaultAnswer)
    : replaced_(MessageBoxes()), defaultAnswer_(defaultAnswer) {
  MessageBoxes().message = [this](QWidget*, const QString& caption, const QString& text, MessageIcon icon) {
    boxes_.append({false, caption, text, icon});
    messages_.append(text);
  };
  MessageBoxes().question = [this](QWidget*, const QString& caption, const QString& text) {
    boxes_.append({true, caption, text, MessageIcon::None});
    questions_.append(text);
    // The default is read at each question, so SetDefaultAnswer also affects hooks already
    // installed. After Answer({false}) with a default of true, the first question gets No and the
    // second Yes.
    if (answers_.empty()) return defaultAnswer_;
    const bool yes = answers_.front();
    answers_.pop_front();
    return yes;
  };
  MessageBoxes().questionWithCancel = [this](QWidget*, const QString& caption, const QString& text) {
    boxes_.append({true, caption, text, MessageIcon::None});
    questions_.append(text);
    // The default gives only Yes or No; Cancel has to be queued with AnswerWithCancel.
    if (replies_.empty()) return defaultAnswer_ ? Reply::Yes : Reply::No;
    const Reply reply = replies_.front();
    replies_.pop_front();
    return reply;
  };
}

// Nested scopes must end in reverse order, or this would reinstate hooks that point to a destroyed
// scope.
ScopedMessageBoxes::~ScopedMessageBoxes() { MessageBoxes() = replaced_; }

// Forgets only what was recorded; queued answers and the default stay.
void ScopedMessageBoxes::Clear() {
  boxes_.clear();
  messages_.clear();
  questions_.clear();
}

}  // namespace ostrevia
