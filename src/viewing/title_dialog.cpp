/*
 * Builds a one-field modal dialog once and reuses it: each Ask swaps the prompt, recentres the
 * window and blocks until it closes.
 */
#include "viewing/title_dialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/named.h"
#include "ui/window_translation.h"

namespace ostrevia {
namespace {

constexpr int kTitleLength = 16;

}  // namespace

TFormTit::TFormTit(QWidget* parent) : QDialog(parent) {
  setObjectName("FormTit");
  setWindowTitle(QString::fromUtf8("Título do Gráfico"));
  setModal(true);
  label_ = Named(new QLabel(QString::fromUtf8("Forneça o Título do Gráfico de Junção:"), this), "LabelTit");
  edit_ = Named(new QLineEdit(this), "EditTit");
  edit_->setMaxLength(kTitleLength);
  ok_ = Named(new QPushButton("&OK", this), "ButtonOK");
  // Enter in the edit box presses this button, so it ends in accept like a click.
  ok_->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_);
  layout->addWidget(edit_);
  layout->addLayout(buttons);
  setMinimumWidth(300);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  Language();
}

// The table pairs object names set in the constructor with text numbers, so renaming a widget
// there means changing its entry here.
void TFormTit::Language() {
  static const TranslationTarget kCaptions[] = {{"FormTit", 219}, {"LabelTit", 82}, {"ButtonOK", 104}};
  TranslateWindow(this, kCaptions);
}

// UTF-8, so sixteen "ã" come back as 32 bytes.
std::string TFormTit::Title() const { return edit_->text().toStdString(); }

std::string TFormTit::Ask(const std::string& prompt) {
  label_->setText(QString::fromStdString(prompt));
  // Resized for the new prompt first, because the centring below uses the frame's size.
  adjustSize();
  if (const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  exec();  // OK, Escape or the window's close button: the title is the box's text either way
  return Title();
}

void TFormTit::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Repeated at each show, since a reused dialog could otherwise reopen with the focus still on
  // the button.
  edit_->setFocus(Qt::OtherFocusReason);
}

}  // namespace ostrevia
