/*
 * Checks ShowMessage, Confirm and ConfirmOrCancel through ScopedMessageBoxes, which takes the
 * place of the real boxes while it lives: it records the calls in order and answers questions from
 * queues filled beforehand, then by a default. Two tests also empty a single hook in the shared
 * MessageBoxes() to see the answer when no box can be shown, and put it back before the scope
 * ends.
 */
#include "ui/message_boxes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

namespace ostrevia {
namespace {

TEST(MessageBoxes, MessagesTakeTheApplicationNameUnlessACaptionIsGivenAndQuestionsAskConfirmation) {
  // With an empty application name the caption checks below would also pass for a box that got no
  // caption at all.
  ASSERT_FALSE(QCoreApplication::applicationName().isEmpty());
  ScopedMessageBoxes boxes;
  QWidget window;
  ShowMessage(&window, "Arquivo não existe!");
  ShowMessage(&window, "Porta em uso", MessageIcon::Warning, "Atenção");
  ShowMessage(nullptr, "Falhou", MessageIcon::Error);
  Confirm(&window, "Você tem certeza?");
  Confirm(&window, "Criar novo arquivo histórico?", "Atenção");

  struct Expected {
    bool question;
    QString caption;
    QString text;
    MessageIcon icon;
  };
  const Expected expected[] = {
      {false, QCoreApplication::applicationName(), "Arquivo não existe!", MessageIcon::None},
      {false, "Atenção", "Porta em uso", MessageIcon::Warning},
      {false, QCoreApplication::applicationName(), "Falhou", MessageIcon::Error},
      {true, "Confirmação", "Você tem certeza?", MessageIcon::None},
      {true, "Atenção", "Criar novo arquivo histórico?", MessageIcon::None},
  };
  // Stops here on a wrong count, since the loop indexes the recorded boxes by the size of
  // `expected`.
  ASSERT_EQ(boxes.Boxes().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const ScopedMessageBoxes::Box& box = boxes.Boxes()[static_cast<qsizetype>(i)];
    EXPECT_EQ(box.question, expected[i].question) << i;
    EXPECT_EQ(box.caption, expected[i].caption) << i;
    EXPECT_EQ(box.text, expected[i].text) << i;
    EXPECT_EQ(box.icon, expected[i].icon) << i;
  }
  EXPECT_EQ(boxes.Messages(), (QStringList{"Arquivo não existe!", "Porta em uso", "Falhou"}));
  EXPECT_EQ(boxes.Questions(), (QStringList{"Você tem certeza?", "Criar novo arquivo histórico?"}));
}

TEST(MessageBoxes, QuestionsAreAnsweredInTurnThenByTheDefault) {
  ScopedMessageBoxes boxes(false);
  boxes.Answer({true, false, true});
  std::vector<bool> answers;
  for (int i = 0; i < 5; ++i) answers.push_back(Confirm(nullptr, "?"));
  // The queue serves the first three calls; the fourth and fifth find it empty and get the
  // default, false.
  EXPECT_EQ(answers, (std::vector<bool>{true, false, true, false, false}));
  boxes.SetDefaultAnswer(true);
  EXPECT_TRUE(Confirm(nullptr, "?"));
  boxes.Clear();
  EXPECT_TRUE(boxes.Boxes().isEmpty());
  EXPECT_TRUE(boxes.Questions().isEmpty());
}

TEST(MessageBoxes, ThreeWayQuestionsAreRecordedAndAnsweredFromTheirOwnQueue) {
  ScopedMessageBoxes boxes(false);
  boxes.Answer({true});
  boxes.AnswerWithCancel({Reply::Cancel, Reply::Yes});
  std::vector<Reply> replies;
  for (int i = 0; i < 3; ++i) replies.push_back(ConfirmOrCancel(nullptr, "Continuar?"));
  // Two replies were queued, so the third call falls back to the default, where false becomes
  // Reply::No.
  EXPECT_EQ(replies, (std::vector<Reply>{Reply::Cancel, Reply::Yes, Reply::No}));
  EXPECT_TRUE(Confirm(nullptr, "Sim?"));  // the Yes/No queue was left alone
  // Both kinds of question share this default: true comes out as Reply::Yes below.
  boxes.SetDefaultAnswer(true);
  EXPECT_EQ(ConfirmOrCancel(nullptr, "Continuar?", "Atenção"), Reply::Yes);
  // Three-way and Yes/No questions go into one record: three, one and one more make five, the last
  // at index 4.
  ASSERT_EQ(boxes.Boxes().size(), 5);
  EXPECT_TRUE(boxes.Boxes()[0].question);
  EXPECT_EQ(boxes.Boxes()[0].caption, "Confirmação");
  EXPECT_EQ(boxes.Boxes()[4].caption, "Atenção");
  EXPECT_EQ(boxes.Questions().size(), 5);

  // Without a box to show, nothing goes on.
  const auto hook = MessageBoxes().questionWithCancel;
  MessageBoxes().questionWithCancel = nullptr;
  EXPECT_EQ(ConfirmOrCancel(nullptr, "?"), Reply::Cancel);
  MessageBoxes().questionWithCancel = hook;
}

TEST(MessageBoxes, AReplacementGivesBackWhatItReplaced) {
  ScopedMessageBoxes outer;
  {
    // Answers no where the outer replacement answers yes, so the two Confirm results show which of
    // them was in place.
    ScopedMessageBoxes inner(false);
    ShowMessage(nullptr, "inner");
    EXPECT_FALSE(Confirm(nullptr, "inner?"));
    EXPECT_EQ(inner.Messages(), QStringList{"inner"});
  }
  ShowMessage(nullptr, "outer");
  EXPECT_TRUE(Confirm(nullptr, "outer?"));
  EXPECT_EQ(outer.Messages(), QStringList{"outer"});
  EXPECT_EQ(outer.Questions(), QStringList{"outer?"});
}

TEST(MessageBoxes, WithNoQuestionHookTheAnswerIsNo) {
  // The default is yes, so the false below can only come from the missing hook.
  ScopedMessageBoxes boxes(true);
  const auto question = MessageBoxes().question;
  MessageBoxes().question = nullptr;
  EXPECT_FALSE(Confirm(nullptr, "?"));
  MessageBoxes().question = question;
}

}  // namespace
}  // namespace ostrevia
