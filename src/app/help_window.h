#pragma once
// The help window: the manual's HTML pages shown inside the program, so that help opens on a machine
// without a web browser. One window serves every help request; it follows the links between the pages
// (Back and Forward step through them) and hands links out of the manual to the desktop.
#include <QUrl>
#include <QWidget>
#include <functional>

class QTextBrowser;
class QToolButton;

namespace ostrevia {

class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  explicit HelpWindow(QWidget* parent = nullptr);

  // Shows `page` (a file URL, with the topic's part after "#" when it has one) and brings the window up.
  void ShowPage(const QUrl& page);

  // A link that leaves the manual (web, mail): the desktop opens it. A test replaces it.
  std::function<bool(const QUrl& url)> openExternal;

  QTextBrowser* Browser() const { return browser_; }

 private:
  void LinkClicked(const QUrl& link);
  void PageChanged();

  QString Text(int index) const;

  QTextBrowser* browser_ = nullptr;
  QToolButton* back_ = nullptr;
  QToolButton* forward_ = nullptr;
};

}  // namespace ostrevia
