#pragma once
// The program's message boxes. Every window shows its messages and asks its questions through these
// calls, and the calls go through one set of hooks that a test replaces (ScopedMessageBoxes), so that
// no box ever waits for a click under test.
#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

class QWidget;

namespace ostrevia {

enum class MessageIcon { None, Warning, Error, Information };
// The buttons of the three-way question.
enum class Reply { Yes, No, Cancel };

// The caption of the Yes/No question.
inline constexpr char kConfirmationCaption[] = "Confirmação";

struct MessageBoxHooks {
  // An OK box.
  std::function<void(QWidget* parent, const QString& caption, const QString& text, MessageIcon icon)> message;
  // A Yes/No box; true on Yes.
  std::function<bool(QWidget* parent, const QString& caption, const QString& text)> question;
  // A Yes/No/Cancel box.
  std::function<Reply(QWidget* parent, const QString& caption, const QString& text)> questionWithCancel;
};

// The hooks in use: the real boxes until something replaces them. Used on the user-interface thread only.
MessageBoxHooks& MessageBoxes();
// The real boxes, modal over the parent.
MessageBoxHooks PlatformMessageBoxes();

// An OK message; the caption is the application's name unless one is given.
void ShowMessage(QWidget* parent, const QString& text, MessageIcon icon = MessageIcon::None,
                 const QString& caption = {});
// A Yes/No question, "Confirmação" unless another caption is given; true on Yes.
bool Confirm(QWidget* parent, const QString& text, const QString& caption = QString::fromUtf8(kConfirmationCaption));
// A Yes/No/Cancel question, captioned as Confirm; Cancel when no box can be shown.
Reply ConfirmOrCancel(QWidget* parent, const QString& text,
                      const QString& caption = QString::fromUtf8(kConfirmationCaption));

// While one lives, the boxes are recorded instead of shown and the questions answered from a queue
// (then the default answer); the hooks it replaced come back when it goes.
class ScopedMessageBoxes {
 public:
  struct Box {
    bool question = false;
    QString caption;
    QString text;
    MessageIcon icon = MessageIcon::None;
  };

  explicit ScopedMessageBoxes(bool defaultAnswer = true);
  ~ScopedMessageBoxes();
  ScopedMessageBoxes(const ScopedMessageBoxes&) = delete;
  ScopedMessageBoxes& operator=(const ScopedMessageBoxes&) = delete;

  // The answers to the next questions, in order. A Yes/No/Cancel question takes its answers from its
  // own queue; with none left, it answers Yes or No as the default answer says.
  void Answer(std::initializer_list<bool> answers) { answers_.insert(answers_.end(), answers); }
  void AnswerWithCancel(std::initializer_list<Reply> replies) { replies_.insert(replies_.end(), replies); }
  void SetDefaultAnswer(bool yes) { defaultAnswer_ = yes; }

  const QList<Box>& Boxes() const { return boxes_; }
  const QStringList& Messages() const { return messages_; }    // the OK boxes' texts
  const QStringList& Questions() const { return questions_; }  // the questions' texts
  void Clear();

 private:
  MessageBoxHooks replaced_;
  bool defaultAnswer_;
  std::deque<bool> answers_;
  std::deque<Reply> replies_;
  QList<Box> boxes_;
  QStringList messages_;
  QStringList questions_;
};

}  // namespace ostrevia
