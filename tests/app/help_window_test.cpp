// The manual shown in the program's own help window, with no browser on the machine: each help call opens
// its page at its topic in the one help window, captioned with the page's title; links between pages
// are followed (Back and Forward step through them), links out of the manual go to the desktop, and a
// missing manual is told with the folders it was looked for in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/help_window.h"
#include "app/main_form.h"
#include "devices/configurator_dialog.h"
#include "base/translation.h"
#include "monitor/pen_setup_dialog.h"
#include "support/files.h"
#include "support/gui/find_child.h"
#include "support/scoped_env.h"
#include "ui/message_boxes.h"
#include "viewing/readings_list_form.h"
#include "viewing/zoom_range_dialog.h"

namespace ostrevia {
namespace {

using fixture::Find;
namespace fs = std::filesystem;

// Each test gets a folder of its own and one main window built by Form(), and messages the program
// shows are read back through boxes_. The tests differ in where the manual lies: the first two use
// the one beside the test executable, the others point the helpFolder hook at a folder they fill
// or leave without one.
class HelpWindowTest : public ::testing::Test {
 protected:
  // Builds a fresh main window; a second call in the same test destroys the first, and references
  // to it with it. The viewer hook is replaced before any help is asked for, so the outcome does
  // not depend on which help viewers the machine has.
  TFormMain& Form() {
    MainFormOptions options;
    options.translationPath = QString::fromStdString(folder_ + "/none.trl");
    options.commandLineFile = "";
    form_ = std::make_unique<TFormMain>(options);
    form_->Hooks().findHelpViewer = [] { return QString(); };
    return *form_;
  }

  // Clicks the link of the shown page whose target is `href`, as the user would.
  static void ClickLink(QTextBrowser& browser, const QString& href) {
    // A fragment is a run of text in one format, so a link is found by its anchor format and exact
    // target; the first match in document order is the one clicked.
    for (QTextBlock block = browser.document()->begin(); block.isValid(); block = block.next()) {
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.charFormat().isAnchor() || fragment.charFormat().anchorHref() != href) continue;
        QTextCursor cursor(browser.document());
        // The middle of the link text, away from its edges: "Página B" has 8 characters, so the
        // cursor stands 4 past its start.
        cursor.setPosition(fragment.position() + fragment.length() / 2);
        browser.setTextCursor(cursor);
        // Scrolling has to come before cursorRect(), whose result is in viewport coordinates and
        // would be stale after a scroll.
        browser.ensureCursorVisible();
        const QPoint at = browser.cursorRect(cursor).center();
        const QPointF global = browser.viewport()->mapToGlobal(QPointF(at));
        // The browser follows a link on release, and only if the press fell on the same link, so
        // both events are sent. The last button argument is the state after the event: left held
        // on the press, none on the release.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(browser.viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(browser.viewport(), &release);
        // Following a link replaces the document's content, so the block and fragment iterators
        // must not be used again.
        return;
      }
    }
    ADD_FAILURE() << "no link to " << href.toStdString();
  }

  // The declaration order matters: folder_ is read from scratch_ and configDir_ from folder_.
  // Destruction runs backwards, so the main window goes while the folder and the environment
  // setting still exist.
  fixture::ScratchFolder scratch_;
  const std::string folder_ = scratch_.Path();
  fixture::ScopedEnv configDir_{"OSTREVIA_CONFIG_DIR", folder_.c_str()};
  std::unique_ptr<TFormMain> form_;
  ScopedMessageBoxes boxes_;
};

TEST_F(HelpWindowTest, EachHelpCallShowsItsPageAtItsTopicInTheOneHelpWindow) {
  TFormMain& form = Form();
  TFormList list(form, "Gráfico 1");
  struct Case {
    const char* Call;
    std::function<void()> Ask;
    const char* Page;
    const char* Topic;
    const char* Caption;
  };
  // The order is part of the check: "historico.html" comes twice with different topics, and the
  // index comes last, after scrolled pages, so it must return to the top.
  const Case cases[] = {
      {"Ajuda > Conteúdo",
       [&] { form.findChild<QAction*>("ItemContents")->trigger(); }, "index.html", "", "Ostrevia — Manual"},
      {"F1 in the readings list",
       [&] {
         // sendEvent delivers the key directly and before it returns, so the window needs neither
         // focus nor to be shown.
         QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
         QApplication::sendEvent(&list, &f1);
       },
       "historico.html", "leituras", "Ostrevia — Gráficos de histórico"},
      {"the zoom range dialog's Ajuda",
       [&] { Find<QPushButton>(form.FormRange(), "ButtonHelp")->click(); }, "historico.html", "zoom",
       "Ostrevia — Gráficos de histórico"},
      {"F1 in the pen set-up",
       [&] {
         QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
         QApplication::sendEvent(form.FormConfMonitor(), &f1);
       },
       "monitoracao.html", "penas", "Ostrevia — Monitoração"},
      {"F1 in the main window",
       [&] {
         QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
         QApplication::sendEvent(&form, &f1);
       },
       "index.html", "", "Ostrevia — Manual"},
  };
  HelpWindow* first = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Call);
    c.Ask();
    HelpWindow* help = form.FormHelp();
    ASSERT_NE(help, nullptr);
    if (!first) first = help;
    EXPECT_EQ(help, first);  // reused, not one more window per request
    EXPECT_TRUE(help->isVisible());
    const QUrl shown = help->Browser()->source();
    EXPECT_EQ(shown.toLocalFile().toStdString(), ExecutableFolder() + "/manual/" + c.Page);
    EXPECT_EQ(shown.fragment().toStdString(), c.Topic);
    EXPECT_EQ(help->windowTitle().toStdString(), c.Caption);
    // The topic is on the page: the page was scrolled to it.
    QScrollBar* scroll = help->Browser()->verticalScrollBar();
    if (*c.Topic) EXPECT_GT(scroll->value(), 0);
    else EXPECT_EQ(scroll->value(), 0);
    // Hidden again so that isVisible() in the next round proves that call showed the window.
    help->hide();
  }
  // Counts windows among the form's descendants, so an extra one made but never returned by
  // FormHelp() would show up here.
  EXPECT_EQ(form.findChildren<HelpWindow*>().size(), 1);
  EXPECT_TRUE(boxes_.Messages().isEmpty()) << boxes_.Messages().join('|').toStdString();
}

// A modal dialog blocks every window below it: the help asked from one comes up above it and takes input.
TEST_F(HelpWindowTest, HelpAskedFromAModalDialogTakesInputAboveIt) {
  TFormMain& form = Form();
  bool above = false, shown = false;
  // Queued before the command is triggered, because the trigger does not return while the modal
  // dialog is up; the timer fires inside the dialog's own event loop.
  QTimer::singleShot(0, [&] {
    Find<QPushButton>(form.FormCfg(), "ButtonHelp")->click();
    HelpWindow* help = form.FormHelp();
    shown = help && help->isVisible();
    // Qt reports the most recently shown modal window here, so equality means the help window, not
    // the configurator dialog, is the one on top.
    above = help && QGuiApplication::modalWindow() == help->windowHandle();
    if (help) help->close();
    // Ends the dialog's loop and lets trigger() return; without it the test would hang.
    form.FormCfg()->done(QDialog::Rejected);
  });
  form.findChild<QAction*>("ItemConfiguradores")->trigger();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(above);
  EXPECT_EQ(form.FormHelp()->Browser()->source().fileName().toStdString(), "configuradores.html");
  // Asked again with no dialog up, it is an ordinary window beside the main one.
  form.ItemContentsClick();
  // The same window was modal a moment ago, so its modality has to be set anew on each request.
  EXPECT_EQ(form.FormHelp()->windowModality(), Qt::NonModal);
  EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
}

TEST_F(HelpWindowTest, LinksBetweenPagesAreFollowedAndLinksOutGoToTheDesktop) {
  const std::string bin = folder_ + "/bin";
  fs::create_directories(bin + "/manual");
  fixture::WriteText(bin + "/manual/index.html",
                     "<html><head><title>Índice</title></head><body><p><a href=\"b.html#parte\">Página B</a></p>"
                     "<p><a href=\"https://example.org/ostrevia\">Fora</a></p></body></html>");
  // Filler goes on both sides of the heading: above, so that it lies far below the first screen,
  // and below, so that the page has room to scroll to it.
  std::string filler;
  for (int i = 0; i < 200; ++i) filler += "<p>linha</p>";
  fixture::WriteText(bin + "/manual/b.html", "<html><head><title>Página B</title></head><body>" + filler +
                                                 "<h2 id=\"parte\">Parte</h2>" + filler + "</body></html>");
  TFormMain& form = Form();
  // Set before the first help request, since the page is looked up when help is asked for; bin is
  // captured by copy.
  form.Hooks().helpFolder = [bin] { return bin; };
  form.ItemContentsClick();
  HelpWindow* help = form.FormHelp();
  ASSERT_NE(help, nullptr);
  QList<QUrl> external;
  help->openExternal = [&](const QUrl& url) {
    external << url;
    return true;
  };
  QTextBrowser& browser = *help->Browser();
  auto* back = Find<QToolButton>(help, "ButtonBack");
  auto* forward = Find<QToolButton>(help, "ButtonForward");
  EXPECT_FALSE(back->isEnabled());

  ClickLink(browser, "b.html#parte");
  EXPECT_EQ(browser.source().toLocalFile().toStdString(), bin + "/manual/b.html");
  EXPECT_EQ(browser.source().fragment().toStdString(), "parte");
  EXPECT_EQ(help->windowTitle().toStdString(), "Página B");
  EXPECT_GT(browser.verticalScrollBar()->value(), 0);
  // Fatal, because click() on a disabled button does nothing and the checks after it would
  // mislead.
  ASSERT_TRUE(back->isEnabled());

  back->click();
  EXPECT_EQ(browser.source().toLocalFile().toStdString(), bin + "/manual/index.html");
  EXPECT_EQ(help->windowTitle().toStdString(), "Índice");
  ASSERT_TRUE(forward->isEnabled());
  forward->click();
  EXPECT_EQ(browser.source().toLocalFile().toStdString(), bin + "/manual/b.html");
  // Back to the index, the only page holding the outside link.
  back->click();

  // A link out of the manual leaves the page as it is and goes to the desktop; one it cannot open is told.
  ClickLink(browser, "https://example.org/ostrevia");
  EXPECT_EQ(external, (QList<QUrl>{QUrl("https://example.org/ostrevia")}));
  EXPECT_EQ(browser.source().toLocalFile().toStdString(), bin + "/manual/index.html");
  EXPECT_TRUE(boxes_.Messages().isEmpty());
  help->openExternal = [](const QUrl&) { return false; };
  ClickLink(browser, "https://example.org/ostrevia");
  ASSERT_EQ(boxes_.Messages().size(), 1);
  EXPECT_TRUE(boxes_.Messages()[0].contains("https://example.org/ostrevia")) << boxes_.Messages()[0].toStdString();
}

TEST_F(HelpWindowTest, AMissingManualIsToldWithTheFoldersLookedIn) {
  const std::string bin = folder_ + "/prefix/bin";
  fs::create_directories(bin);
  TFormMain& form = Form();
  form.Hooks().helpFolder = [bin] { return bin; };
  form.ItemContentsClick();
  // Either is accepted: no help window made at all, or one that stays hidden.
  EXPECT_TRUE(form.FormHelp() == nullptr || !form.FormHelp()->isVisible());
  ASSERT_EQ(boxes_.Messages().size(), 1);
  const QString text = boxes_.Messages()[0];
  EXPECT_TRUE(text.startsWith("O manual do programa não foi encontrado")) << text.toStdString();
  // The second folder is found from the parent of bin: "prefix/bin" gives
  // "prefix/share/ostrevia/manual".
  for (const std::string& looked : {bin + "/manual", folder_ + "/prefix/share/ostrevia/manual"})
    EXPECT_TRUE(text.contains(QString::fromStdString(looked))) << text.toStdString();
}

}  // namespace
}  // namespace ostrevia
