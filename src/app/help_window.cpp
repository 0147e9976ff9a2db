#include "app/help_window.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/message_catalogue.h"
#include "base/translation.h"
#include "ui/message_boxes.h"
#include "ui/qt_text.h"

namespace ostrevia {
namespace {

bool DesktopOpensUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("FormHelp");
  setWindowTitle(Text(kTextHelpCaption));
  resize(760, 600);
  openExternal = DesktopOpensUrl;

  back_ = new QToolButton(this);
  back_->setObjectName("ButtonBack");
  back_->setText(Text(kTextHelpBack));
  back_->setToolTip(Text(kTextHelpBackHint));
  back_->setShortcut(QKeySequence::Back);
  back_->setEnabled(false);
  forward_ = new QToolButton(this);
  forward_->setObjectName("ButtonForward");
  forward_->setText(Text(kTextHelpForward));
  forward_->setToolTip(Text(kTextHelpForwardHint));
  forward_->setShortcut(QKeySequence::Forward);
  forward_->setEnabled(false);

  browser_ = new QTextBrowser(this);
  browser_->setObjectName("HelpBrowser");
  // Every link comes through LinkClicked, which tells the manual's pages from the rest.
  browser_->setOpenLinks(false);
  browser_->setOpenExternalLinks(false);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(back_);
  buttons->addWidget(forward_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(browser_);

  connect(back_, &QToolButton::clicked, browser_, &QTextBrowser::backward);
  connect(forward_, &QToolButton::clicked, browser_, &QTextBrowser::forward);
  connect(browser_, &QTextBrowser::backwardAvailable, back_, &QToolButton::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QToolButton::setEnabled);
  connect(browser_, &QTextBrowser::anchorClicked, this, &HelpWindow::LinkClicked);
  connect(browser_, &QTextBrowser::sourceChanged, this, &HelpWindow::PageChanged);
}

void HelpWindow::ShowPage(const QUrl& page) {
  browser_->setSource(page);
  PageChanged();
  // Asked from a modal dialog, the window takes its turn above it: a window below a modal dialog takes
  // no input, and the manual must scroll and follow links.
  QWidget* modal = QApplication::activeModalWidget();
  const Qt::WindowModality wanted = modal && modal != this ? Qt::ApplicationModal : Qt::NonModal;
  if (windowModality() != wanted) {
    hide();
    setWindowModality(wanted);
  }
  show();
  raise();
  activateWindow();
  // Shown for the first time, the page was laid out for another size: the topic goes to the top again.
  if (page.hasFragment()) browser_->scrollToAnchor(page.fragment());
}

void HelpWindow::LinkClicked(const QUrl& link) {
  const QUrl target = browser_->source().resolved(link);
  if (target.isLocalFile()) {
    browser_->setSource(target);
    return;
  }
  if (!openExternal || !openExternal(target)) {
    ShowMessage(this, Text(kTextLinkNotOpened) + target.toString(), MessageIcon::Warning);
  }
}

void HelpWindow::PageChanged() {
  const QString title = browser_->documentTitle().trimmed();
  setWindowTitle(title.isEmpty() ? Text(kTextHelpCaption) : title);
}

// The window's texts are the main window's, as the program's translation gives them.
QString HelpWindow::Text(int index) const { return ToQString(MainWindowText(ProgramTranslation(), index)); }

}  // namespace ostrevia
