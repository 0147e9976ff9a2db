/*
 * Builds the MQTT publishing dialog, moves its fields to and from a PublishEdit, and runs the
 * connection test. Both OK and the test pass the fields through CheckPublishEdit first, and a
 * refusal leads back to the field at fault. The test runs on a jthread that works on copies and
 * touches no widget: it posts its result to the user interface thread, where TestFinished shows
 * it. testing_ is set and cleared on that thread alone, and the destructor joins the jthread
 * before the dialog goes.
 */
#include "publish/publish_dialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/message_catalogue.h"
#include "base/translation.h"
#include "ui/message_boxes.h"
#include "ui/named.h"
#include "ui/qt_text.h"
#include "ui/window_translation.h"

namespace ostrevia {
namespace {

std::string S(const QLineEdit* edit) { return edit->text().toStdString(); }

constexpr char kCaption[] = "Publicação MQTT";
// How long "Testar" waits for the broker's answer.
constexpr std::chrono::seconds kTestLimit{10};

QString ChooseFileWithDialog(QWidget* parent, const QString& title, const QString& current) {
  return QFileDialog::getOpenFileName(parent, title, current);
}

}  // namespace

TFormPublish::TFormPublish(QWidget* parent) : QDialog(parent) {
  setObjectName("FormPublish");
  setWindowTitle(QString::fromUtf8(kCaption));
  setModal(true);
  // Set here so that the browse buttons work at once; they read the member at each click, so a
  // later replacement takes effect too.
  chooseFile = ChooseFileWithDialog;

  // The object names given here and below are the ones the table in Language() refers to: renaming
  // a widget means changing both.
  auto edit = [this](const char* name, const char* placeholder = "") {
    auto* e = Named(new QLineEdit(this), name);
    e->setPlaceholderText(QString::fromUtf8(placeholder));
    return e;
  };
  broker_ = edit("EditBroker", "mqtt://servidor:1883");
  prefix_ = edit("EditPrefix", "fabrica");
  station_ = edit("EditStation");
  user_ = edit("EditUser", "sem autenticação");
  passwordFile_ = edit("EditPasswordFile");
  caFile_ = edit("EditCaFile", "certificados do sistema");
  queueMb_ = edit("EditQueueSize");
  queueMb_->setMaximumWidth(100);
  enabled_ = Named(new QCheckBox(QString::fromUtf8("&Publicar as leituras das monitorações"), this), "CheckEnabled");
  topic_ = Named(new QLabel(this), "LabelTopic");
  topic_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto browse = [this](const char* name, QLineEdit* target, int title) {
    auto* button = Named(new QPushButton("...", this), name);
    button->setMaximumWidth(32);
    connect(button, &QPushButton::clicked, this, [this, target, title] {
      // With no chooser set, the click counts as a cancel, and a cancel leaves the path already
      // typed as it is.
      const QString chosen = chooseFile ? chooseFile(this, Text(title), target->text()) : QString();
      if (!chosen.isEmpty()) target->setText(chosen);
    });
    auto* row = new QHBoxLayout;
    row->addWidget(target);
    row->addWidget(button);
    return row;
  };
  // The buddy makes the letter after "&" in the caption move the focus to the field, since a label
  // takes none itself.
  auto label = [this](const char* name, const char* text, QWidget* buddy) {
    auto* l = Named(new QLabel(QString::fromUtf8(text), this), name);
    l->setBuddy(buddy);
    return l;
  };

  auto* form = new QFormLayout;
  form->addRow(label("LabelBroker", "&Servidor:", broker_), broker_);
  form->addRow(label("LabelPrefix", "P&refixo dos tópicos:", prefix_), prefix_);
  form->addRow(label("LabelStation", "&Estação:", station_), station_);
  form->addRow(QString(), topic_);
  form->addRow(label("LabelUser", "&Usuário:", user_), user_);
  form->addRow(label("LabelPasswordFile", "Arquivo da se&nha:", passwordFile_),
               browse("ButtonBrowsePassword", passwordFile_, kTextPublishPasswordTitle));
  form->addRow(label("LabelCaFile", "Certificado da &autoridade (CA):", caFile_),
               browse("ButtonBrowseCa", caFile_, kTextPublishCaTitle));
  form->addRow(label("LabelQueueSize", "Tamanho da &fila (MB):", queueMb_), queueMb_);
  queueMb_->setToolTip(Text(kTextPublishQueueHint));

  buttonTest_ = Named(new QPushButton("&Testar", this), "ButtonTest");
  auto* buttonOK = Named(new QPushButton("&OK", this), "ButtonOK");
  buttonOK->setDefault(true);
  auto* buttonCancel = Named(new QPushButton("&Cancelar", this), "ButtonCancel");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(buttonTest_);
  buttons->addStretch();
  buttons->addWidget(buttonOK);
  buttons->addWidget(buttonCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(enabled_);
  layout->addLayout(form);
  layout->addLayout(buttons);

  connect(buttonOK, &QPushButton::clicked, this, &TFormPublish::ButtonOKClick);
  connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(buttonTest_, &QPushButton::clicked, this, &TFormPublish::ButtonTestClick);
  // Only these two fields change the topic shown; setText() from Load() fires the signal as well
  // as typing does.
  for (QLineEdit* e : {prefix_, station_}) connect(e, &QLineEdit::textChanged, this, &TFormPublish::ShowTopic);
  // Needs the widgets above to exist, and comes before the resize so that the height is computed
  // with the translated captions.
  Language();
  resize(520, sizeHint().height());
}

TFormPublish::~TFormPublish() {
  // A test under way ends here, before the dialog it reports to goes.
  test_.request_stop();
  // CheckBrokerConnection looks at the stop request between its network slices, so the join does
  // not wait out the whole of kTestLimit. A result already posted is discarded by Qt together with
  // the dialog.
  if (test_.joinable()) test_.join();
}

void TFormPublish::Language() {
  // The dialog's captions are consecutive lines of the translation counted from this one, so their
  // order there must match the offsets below.
  constexpr int first = kPublishDialogFirstLine;
  static const TranslationTarget kCaptions[] = {
      {"ButtonOK", 104},               {"ButtonCancel", 105},          {"FormPublish", first},
      {"CheckEnabled", first + 1},     {"LabelBroker", first + 2},     {"LabelPrefix", first + 3},
      {"LabelStation", first + 4},     {"LabelUser", first + 5},       {"LabelPasswordFile", first + 6},
      {"LabelCaFile", first + 7},      {"LabelQueueSize", first + 8},  {"ButtonTest", first + 9}};
  TranslateWindow(this, kCaptions);
}

// Texts beyond the captions are the main window's, as the program's translation gives them.
QString TFormPublish::Text(int index) const { return ToQString(MainWindowText(ProgramTranslation(), index)); }

// The explicit ShowTopic() at the end is for texts equal to those already in the fields:
// textChanged does not fire then, and the topic label of a new dialog would stay blank.
void TFormPublish::Load(const PublishEdit& e) {
  enabled_->setChecked(e.Enabled);
  broker_->setText(ToQString(e.Broker));
  prefix_->setText(ToQString(e.Prefix));
  station_->setText(ToQString(e.Station));
  user_->setText(ToQString(e.User));
  passwordFile_->setText(ToQString(e.PasswordFile));
  caFile_->setText(ToQString(e.CaFile));
  queueMb_->setText(ToQString(e.QueueMbText));
  ShowTopic();
}

// The fields as typed, neither trimmed nor checked; the queue size stays text so that
// CheckPublishEdit can judge what is not a number.
PublishEdit TFormPublish::Edit() const {
  PublishEdit e;
  e.Enabled = enabled_->isChecked();
  e.Broker = S(broker_);
  e.Prefix = S(prefix_);
  e.Station = S(station_);
  e.User = S(user_);
  e.PasswordFile = S(passwordFile_);
  e.CaFile = S(caFile_);
  e.QueueMbText = S(queueMb_);
  return e;
}

// The topics the readings go to, as the fields stand.
void TFormPublish::ShowTopic() {
  // The station is one level, so its slashes are replaced, while those of the prefix stay and
  // divide levels: prefix "fabrica/sul" and station "Linha 1/2" show as "fabrica/sul/Linha 1_2/"
  // and the remaining levels.
  const QString prefix = prefix_->text().trimmed();
  QString topic = ToQString(PublishTopicLevel(station_->text().trimmed().toStdString())) +
                  "/" + Text(kTextPublishTopicLevels);
  if (!prefix.isEmpty()) topic = prefix + "/" + topic;
  topic_->setText(Text(kTextPublishTopics) + " " + topic);
}

void TFormPublish::Refused(const PublishRefusal& refusal) {
  using F = PublishRefusal::Field;
  // Stays null when the refusal names none of the fields below; then only the message is shown and
  // the focus is left alone.
  QLineEdit* field = nullptr;
  switch (refusal.field) {
    case F::Broker: field = broker_; break;
    case F::Prefix: field = prefix_; break;
    case F::Station: field = station_; break;
    case F::User: field = user_; break;
    case F::PasswordFile: field = passwordFile_; break;
    case F::CaFile: field = caFile_; break;
    case F::QueueMb: field = queueMb_; break;
  }
  ShowMessage(this, ToQString(refusal.message), MessageIcon::Warning, Text(kTextAttention));
  if (field) {
    field->setFocus();
    field->selectAll();
  }
}

// Stores nothing itself: accept() closes the dialog and the values remain to be read with Edit().
void TFormPublish::ButtonOKClick() {
  if (const auto refusal = CheckPublishEdit(Edit())) {
    Refused(*refusal);
    return;
  }
  accept();
}

void TFormPublish::ButtonTestClick() {
  // The disabled button already stops clicks, but this is a public slot that can also be called
  // directly.
  if (testing_) return;
  const PublishEdit edit = Edit();
  if (const auto refusal = CheckPublishEdit(edit, true)) {
    Refused(*refusal);
    return;
  }
  std::string error;
  const auto options = PublishOptionsFrom(SettingsFromEdit(edit), kDesktopQueueOwner, error);
  if (!options) {
    ShowMessage(this, ToQString(error), MessageIcon::Warning, Text(kTextAttention));
    return;
  }
  testing_ = true;
  buttonTest_->setEnabled(false);
  const QString where = ToQString(options->Target.Host) + ":" + QString::number(options->Target.Port);
  // testing_ was false, so an earlier thread has already posted its result and is at most about to
  // end: this join does not hold up the window.
  if (test_.joinable()) test_.join();
  // options and where are copied because the thread outlives this call; this stays valid because
  // the destructor joins.
  test_ = std::jthread([this, options = *options, where](std::stop_token stop) {
    const ConnectionCheck check = CheckBrokerConnection(options, kTestLimit, stop);
    // Only the destructor asks for a stop, so there is no longer a dialog to report to.
    if (stop.stop_requested()) return;
    // Queued, so that TestFinished runs on the dialog's own thread: Qt widgets must not be used
    // from another one.
    QMetaObject::invokeMethod(this, [this, check, where] { TestFinished(check, where); }, Qt::QueuedConnection);
  });
}

void TFormPublish::TestFinished(const ConnectionCheck& check, const QString& where) {
  testing_ = false;
  buttonTest_->setEnabled(true);
  if (check.Connected) {
    // The place of the server is filled in here, whereas a failure's Reason already names host and
    // port.
    ShowMessage(this, Text(kTextPublishConnected).arg(where), MessageIcon::Information, windowTitle());
  } else {
    ShowMessage(this, ToQString(check.Reason), MessageIcon::Warning, windowTitle());
  }
}

}  // namespace ostrevia
