#include "app/help_window.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/message_boxes.h"

namespace ostrevia {
namespace {

constexpr char kHelpCaption[] = "Ajuda";
constexpr char kLinkNotOpened[] = "Não foi possível abrir o endereço: ";

bool DesktopOpensUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("FormHelp");
  setWindowTitle(QString::fromUtf8(kHelpCaption));
  resize(760, 600);
  openExternal = DesktopOpensUrl;

  back_ = new QToolButton(this);
  back_->setObjectName("ButtonBack");
  back_->setText("Voltar");
  back_->setToolTip("Volta à página anterior");
  back_->setShortcut(QKeySequence::Back);
  back_->setEnabled(false);
  forward_ = new QToolButton(this);
  forward_->setObjectName("ButtonForward");
  forward_->setText("Avançar");
  forward_->setToolTip("Avança para a página seguinte");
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
    ShowMessage(this, QString::fromUtf8(kLinkNotOpened) + target.toString(), MessageIcon::Warning);
  }
}

void HelpWindow::PageChanged() {
  const QString title = browser_->documentTitle().trimmed();
  setWindowTitle(title.isEmpty() ? QString::fromUtf8(kHelpCaption) : title);
}

}  // namespace ostrevia
