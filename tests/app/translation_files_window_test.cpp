// The translation files the program ships (translations/): the Portuguese one repeats the built-in
// texts line for line, so that loading it changes nothing a window shows, and the English one holds
// every line the program reads and turns the windows into English.
//
// Which line a control takes is found by loading a file whose line n reads "{{n}}" and looking at the
// control afterwards; its built-in text is what it shows with no translation loaded.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "app/help_window.h"
#include "app/main_form.h"
#include "app/splash_window.h"
#include "base/history_texts.h"
#include "base/input_file.h"
#include "base/message_catalogue.h"
#include "base/settings_store.h"
#include "base/text_codec.h"
#include "base/translation.h"
#include "collect/collect_choice.h"
#include "collect/collect_dialog.h"
#include "collect/collect_texts.h"
#include "devices/advance_dialog.h"
#include "devices/configurator.h"
#include "devices/configurator_dialog.h"
#include "devices/configure_dialog.h"
#include "devices/network_config.h"
#include "devices/select_device_dialog.h"
#include "monitor/constants_dialog.h"
#include "monitor/graph_form.h"
#include "monitor/pen_dialog.h"
#include "monitor/pen_setup_edit.h"
#include "prefs/prefs_dialog.h"
#include "publish/publish_dialog.h"
#include "support/files.h"
#include "support/scoped_env.h"
#include "ui/message_boxes.h"
#include "ui/qt_text.h"
#include "viewing/history_chart.h"
#include "viewing/history_chart_form.h"
#include "viewing/readings_list.h"
#include "viewing/readings_list_form.h"
#include "viewing/title_dialog.h"
#include "viewing/zoom_range_dialog.h"

namespace ostrevia {
namespace {

const std::string kPortugueseFile = OSTREVIA_TRANSLATIONS_DIR "/pt_BR/Language.trl";
const std::string kEnglishFile = OSTREVIA_TRANSLATIONS_DIR "/en/Language.trl";

// Targets that a translation builds differently from their built-in text, by the window's own rule:
// the pen set-up's title (line 128 and ":"), the monitoring status label (filled only when translated).
constexpr const char* kBuiltDifferently[] = {"FormConfMonitor title", "LabelDateTimeAquisition text"};

// What a window shows, by control: "<object name> <kind>" (a second control of that name adds "#1" ...).
using Shown = std::map<std::string, QString>;

Shown ShownTexts(QWidget* window) {
  Shown shown;
  std::map<std::string, int> seen;
  auto add = [&](QObject* control, const char* kind, const QString& text) {
    std::string key = control->objectName().toStdString() + " " + kind;
    if (const int n = seen[key]++; n > 0) key += "#" + std::to_string(n);
    shown[key] = text;
  };
  QList<QObject*> controls = window->findChildren<QObject*>();
  controls.prepend(window);
  for (QObject* control : controls) {
    if (control->objectName().isEmpty()) continue;
    if (auto* menu = qobject_cast<QMenu*>(control)) add(control, "text", menu->title());
    else if (auto* item = qobject_cast<QAction*>(control)) add(control, "text", item->text());
    else if (auto* button = qobject_cast<QAbstractButton*>(control)) add(control, "text", button->text());
    else if (auto* label = qobject_cast<QLabel*>(control)) add(control, "text", label->text());
    else if (auto* group = qobject_cast<QGroupBox*>(control)) add(control, "text", group->title());
    // An action's own tip, not the one Qt makes of its text.
    if (auto* item = qobject_cast<QAction*>(control); item && item->toolTip() != QString(item->text()).remove('&'))
      add(control, "hint", item->toolTip());
    if (auto* widget = qobject_cast<QWidget*>(control)) {
      if (widget->isWindow()) add(control, "title", widget->windowTitle());
      add(control, "hint", widget->toolTip());
    }
  }
  return shown;
}

// A file of every line the program reads, line n reading "{{n}}".
std::string MarkerFile(const fixture::ScratchFolder& folder) {
  std::string text;
  for (int n = 0; n <= kLastTranslationLine; ++n) text += "{{" + std::to_string(n) + "}}\r\n";
  const std::string path = folder.File("markers.trl");
  fixture::WriteText(path, text);
  return path;
}

struct Window {
  const char* name;
  std::function<std::shared_ptr<QWidget>(const std::string& translation)> make;
};

class TranslationFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHistoryTexts();
    ResetInputFileTexts();
    MessageBoxes().message = [](QWidget*, const QString&, const QString&, MessageIcon) {};
  }
  void TearDown() override {
    ProgramTranslation().Clear();
    ResetHistoryTexts();
    ResetInputFileTexts();
  }

  // Every window the test builds, each with the translation file given ("" none) loaded as the
  // program loads it: the main window from its own start-up, the others from the program's list.
  std::vector<Window> Windows() {
    auto dialog = [](auto make) {
      return [make](const std::string& translation) -> std::shared_ptr<QWidget> {
        ProgramTranslation().Clear();
        if (!translation.empty()) EXPECT_TRUE(ProgramTranslation().Load(translation)) << translation;
        return make();
      };
    };
    // A child window of the main window, which is its host and loads the translation.
    auto child = [this](auto make) {
      return [this, make](const std::string& translation) -> std::shared_ptr<QWidget> {
        auto* form = new TFormMain(MainOptions(translation));
        return std::shared_ptr<QWidget>(make(*form), [form](QWidget* window) {
          delete window;
          delete form;
        });
      };
    };
    return {
        {"main window",
         [this](const std::string& translation) -> std::shared_ptr<QWidget> {
           return std::make_shared<TFormMain>(MainOptions(translation));
         }},
        {"preferences", dialog([] { return std::make_unique<TFormPrefs>(); })},
        {"publication", dialog([] { return std::make_unique<TFormPublish>(); })},
        {"collect", dialog([] { return std::make_unique<TFormCollect>(); })},
        {"constants", dialog([] { return std::make_unique<TFormConfConst>(); })},
        {"pen", dialog([] { return std::make_unique<TFormPenConf>(); })},
        {"zoom range", dialog([] { return std::make_unique<TFormRange>(); })},
        {"title", dialog([] { return std::make_unique<TFormTit>(); })},
        {"select device", dialog([] { return std::make_unique<TFormSelectDevice>(); })},
        {"configurators", dialog([] { return std::make_unique<TFormCfg>(); })},
        {"advanced", dialog([this] { return std::make_unique<TFormAdvance>(network_); })},
        {"network", dialog([this] { return std::make_unique<TFormConfigure>(network_); })},
        {"splash", dialog([] { return std::make_unique<TSplashForm>(ToQString(kSplashCaption)); })},
        {"help", dialog([] { return std::make_unique<HelpWindow>(); })},
        {"monitoring", child([](TFormMain& host) { return new TFormGraph(host, "Monitoração 1", false); })},
        {"history chart", child([](TFormMain& host) { return new TFormFile(host); })},
        {"readings list", child([](TFormMain& host) { return new TFormList(host, "Arquivo"); })},
    };
  }

  MainFormOptions MainOptions(const std::string& translation) const {
    MainFormOptions options;
    options.translationPath = QString::fromStdString(translation.empty() ? scratch_.File("none.trl") : translation);
    options.commandLineFile = "";
    return options;
  }

  fixture::ScratchFolder scratch_;
  const std::string folder_ = scratch_.Path();
  fixture::ScopedEnv configDir_{"OSTREVIA_CONFIG_DIR", folder_.c_str()};
  DeviceNetwork network_;
};

// For every text the program translates: its line and built-in text (a line can serve several texts).
struct LineUse {
  std::string where;  // the window and control, or the table and entry
  std::string builtIn;
};
using LineUses = std::map<int, std::vector<LineUse>>;

// The message tables' entries: their lines from the tables, their built-in texts from the same place.
void AddTableUses(LineUses& uses) {
  static const QRegularExpression marker("^\\{\\{(\\d+)\\}\\}$");
  auto add = [&](const char* table, const std::vector<std::string>& builtIn, std::span<const MessageLine> lines) {
    for (const MessageLine& entry : lines) {
      std::string text = entry.index < static_cast<int>(builtIn.size()) ? builtIn[static_cast<size_t>(entry.index)] : "";
      std::erase(text, '\n');  // a line holds no line break: such a text is written on one line
      uses[entry.line].push_back({std::string(table) + " " + std::to_string(entry.index), text});
    }
  };
  add("main table", MainBuiltInTexts(), MainMessageLines());
  add("main table", MainBuiltInTexts(), MainAddedMessageLines());
  add("collect table", CollectDialogBuiltInTexts(), CollectDialogMessageLines());
  add("configurator table", ConfiguratorBuiltInTexts(), ConfiguratorMessageLines());
  add("pen set-up table", PenSetupBuiltInTexts(), PenSetupMessageLines());
  uses[kSplashCaptionLine].push_back({"splash caption", std::string(kSplashCaption)});
  // The history texts keep their lines to themselves: the marker file shows them.
  fixture::ScratchFolder folder;
  TranslationList markers;
  ASSERT_TRUE(markers.Load(MarkerFile(folder)));
  ResetHistoryTexts();
  std::vector<std::string> builtIn;
  for (int entry = 0; entry < kHistTextCount; ++entry) builtIn.push_back(HistoryText(entry));
  TranslateHistoryTexts(markers);
  for (int entry = 0; entry < kHistTextCount; ++entry) {
    const auto match = marker.match(ToQString(HistoryText(entry)));
    if (match.hasMatch()) {
      uses[match.captured(1).toInt()].push_back({"history texts " + std::to_string(entry), builtIn[static_cast<size_t>(entry)]});
    }
  }
  ResetHistoryTexts();
  TranslateInputFileTexts(markers);
  for (int entry = 0; entry < kInputFileTextCount; ++entry) {
    const auto match = marker.match(ToQString(InputFileTextOf(entry)));
    if (match.hasMatch()) {
      uses[match.captured(1).toInt()].push_back({"input file texts " + std::to_string(entry), InputFileBuiltInText(entry)});
    }
  }
  ResetInputFileTexts();
  // So do the chart's and the list's tables, and the collection's texts.
  auto addTranslated = [&](const char* table, const std::vector<std::string>& builtIn,
                           const std::function<std::vector<std::string>()>& translated) {
    const std::vector<std::string> texts = translated();
    for (size_t entry = 0; entry < texts.size() && entry < builtIn.size(); ++entry) {
      const auto match = marker.match(ToQString(texts[entry]));
      if (match.hasMatch()) uses[match.captured(1).toInt()].push_back({std::string(table) + " " + std::to_string(entry), builtIn[entry]});
    }
  };
  auto viaTable = [&](std::vector<std::string> builtIn, void (*translate)(const TranslationList&, MessageTable&)) {
    return [&markers, builtIn, translate] {
      MessageTable table(builtIn);
      translate(markers, table);
      std::vector<std::string> texts;
      for (int i = 0; i < table.Size(); ++i) texts.push_back(table[i]);
      return texts;
    };
  };
  addTranslated("history chart table", HistoryChartBuiltInTexts(), viaTable(HistoryChartBuiltInTexts(), TranslateHistoryChartTexts));
  addTranslated("readings list table", ReadingsListBuiltInTexts(), viaTable(ReadingsListBuiltInTexts(), TranslateReadingsListTexts));
  auto collectTexts = [](const CollectTexts& texts) {
    std::vector<std::string> all(texts.results.begin(), texts.results.end());
    all.insert(all.end(), texts.linkErrors.begin(), texts.linkErrors.end());
    return all;
  };
  addTranslated("collection texts", collectTexts(CollectTexts()), [&] {
    return collectTexts(HistoryCollectTexts(markers, MessageTable(HistoryChartBuiltInTexts())));
  });
}

// The Portuguese file holds, at every line the program reads, the built-in text of what that line
// replaces; a line that serves texts built in differently (the "&Configurações" menu and its
// "Con&figurar" item) holds one of them. Loaded, it changes no window, but for the targets of those lines.
TEST_F(TranslationFiles, PortugueseFileRepeatsTheBuiltInTexts) {
  LineUses uses;
  AddTableUses(uses);
  const std::string markers = MarkerFile(scratch_);
  static const QRegularExpression marker("^\\{\\{(\\d+)\\}\\}(.*)$", QRegularExpression::DotMatchesEverythingOption);
  struct Target {
    std::string window, key;
    QString builtIn, translated;
    int line = -1;
    QString suffix;
    QString fromLines;  // a target built differently when translated: what it shows from the lines
  };
  std::vector<Target> targets;
  for (const Window& window : Windows()) {
    const Shown builtIn = ShownTexts(window.make("").get());
    const Shown lines = ShownTexts(window.make(markers).get());
    const Shown translated = ShownTexts(window.make(kPortugueseFile).get());
    ASSERT_EQ(translated.size(), builtIn.size()) << window.name;
    for (const auto& [key, text] : builtIn) {
      Target target{window.name, key, text, translated.at(key)};
      const QString fromLines = lines.count(key) ? lines.at(key) : QString();
      const auto match = marker.match(fromLines);
      if (match.hasMatch() && text.endsWith(match.captured(2))) {
        target.line = match.captured(1).toInt();
        target.suffix = match.captured(2);
        // A line holds no line break: such a text is written on one line.
        uses[target.line].push_back(
            {target.window + ": " + key, text.left(text.size() - target.suffix.size()).remove('\n').toStdString()});
      } else if (fromLines.contains("{{")) {
        const bool known = std::any_of(std::begin(kBuiltDifferently), std::end(kBuiltDifferently),
                                       [&](const char* k) { return key == k; });
        EXPECT_TRUE(known) << window.name << ": " << key << " takes \"" << fromLines.toStdString()
                           << "\" but is built in as \"" << text.toStdString() << "\"";
        target.fromLines = fromLines;
      }
      targets.push_back(target);
    }
  }
  // After a built-in text changed: OSTREVIA_REWRITE_PORTUGUESE=1 writes the file anew from the texts
  // found here (a shared line takes its first target's), keeping the lines nothing here reads.
  if (std::getenv("OSTREVIA_REWRITE_PORTUGUESE")) {
    TranslationList old;
    old.Load(kPortugueseFile);
    std::string bytes;
    for (int n = 0; n <= kLastTranslationLine; ++n) {
      const std::string* kept = old.Line(static_cast<size_t>(n));
      bytes += Utf8ToCp1252(uses.count(n) ? uses.at(n)[0].builtIn : kept ? *kept : std::string()) + "\r\n";
    }
    fixture::WriteText(kPortugueseFile, bytes);
  }
  TranslationList portuguese;
  ASSERT_TRUE(portuguese.Load(kPortugueseFile));
  std::set<int> shared;
  for (const auto& [line, users] : uses) {
    ASSERT_NE(portuguese.Line(static_cast<size_t>(line)), nullptr) << "line " << line << " of " << users[0].where;
    const std::string& text = *portuguese.Line(static_cast<size_t>(line));
    std::set<std::string> texts;
    for (const LineUse& use : users) texts.insert(use.builtIn);
    if (texts.size() > 1) shared.insert(line);
    EXPECT_TRUE(texts.count(text)) << "line " << line << " reads \"" << text << "\"; built in as \"" << users[0].builtIn
                                   << "\" (" << users[0].where << ")";
  }
  auto withLines = [&](QString text) {
    static const QRegularExpression line("\\{\\{(\\d+)\\}\\}");
    for (auto match = line.match(text); match.hasMatch(); match = line.match(text)) {
      const std::string* found = portuguese.Line(match.captured(1).toULongLong());
      text.replace(match.capturedStart(), match.capturedLength(), found ? ToQString(*found) : QString());
    }
    return text;
  };
  for (const Target& t : targets) {
    const QString expected = !t.fromLines.isEmpty() ? withLines(t.fromLines)
                             : t.line >= 0 && shared.count(t.line)
                                 ? ToQString(*portuguese.Line(static_cast<size_t>(t.line))) + t.suffix
                                 : t.builtIn;
    EXPECT_EQ(t.translated.toStdString(), expected.toStdString()) << t.window << ": " << t.key << " (line " << t.line << ")";
  }
}

// Both files hold every line the program reads, and the English one keeps what the program relies
// on: the accelerators, the placeholders, the filters' patterns and the stored value's name.
TEST_F(TranslationFiles, EnglishFileHoldsEveryLineAndKeepsTheirMarks) {
  TranslationList portuguese, english;
  ASSERT_TRUE(portuguese.Load(kPortugueseFile));
  ASSERT_TRUE(english.Load(kEnglishFile));
  ASSERT_EQ(portuguese.Size(), static_cast<size_t>(kLastTranslationLine) + 1);
  ASSERT_EQ(english.Size(), portuguese.Size());
  auto marks = [](const std::string& text) {
    const QString line = ToQString(text);
    QStringList found;
    static const QRegularExpression mark("%\\d|%[sd]|\\(\\*\\.[a-z]+\\)|\\|\\*\\.[a-z]+");
    for (auto it = mark.globalMatch(line); it.hasNext();) found << it.next().captured();
    int accelerators = 0;
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
      if (line[i] == '&') {
        ++accelerators;
        ++i;
      }
    }
    return std::make_pair(found, accelerators);
  };
  for (size_t n = 0; n < portuguese.Size(); ++n) {
    const std::string& pt = *portuguese.Line(n);
    const std::string& en = *english.Line(n);
    EXPECT_EQ(en.empty(), pt.empty()) << "line " << n << ": \"" << pt << "\" / \"" << en << "\"";
    EXPECT_EQ(marks(en), marks(pt)) << "line " << n << ": \"" << pt << "\" / \"" << en << "\"";
  }
  EXPECT_EQ(*english.Line(300), "AutoComm");  // the name of a stored value, not a text
}

// The English file turns the main window's menus and hints into English.
TEST_F(TranslationFiles, EnglishFileTranslatesTheMainWindow) {
  const std::shared_ptr<QWidget> form = Windows()[0].make(kEnglishFile);
  const Shown shown = ShownTexts(form.get());
  const std::pair<const char*, const char*> expected[] = {
      {"Arquivo1 text", "&File"},          {"ItemOpen text", "&Open"},
      {"ItemExit text", "E&xit"},          {"Visualizar1 text", "&View"},
      {"Dispositivo1 text", "&Device"},    {"Janela1 text", "&Window"},
      {"Ajuda1 text", "&Help"},            {"ItemPreferencias text", "&Preferences"},
      {"ItemExpCsv text", "Export chart selection as CSV"}, {"ItemPublicacao text", "&MQTT publishing"},
      {"SpeedButtonOpen hint", "Open File"},
  };
  for (const auto& [key, text] : expected) {
    ASSERT_TRUE(shown.count(key)) << key;
    EXPECT_EQ(shown.at(key).toStdString(), text) << key;
  }
  // And the messages it shows, those this program added included.
  TranslationList english;
  ASSERT_TRUE(english.Load(kEnglishFile));
  const std::pair<int, const char*> messages[] = {
      {kTextFileMissing, "File does not exist!"},
      {kTextSettingsEmpty, "is empty"},
      {kTextNoManual, "The program's manual was not found. Looked in:"},
      {kTextFilterCsv, "CSV File (*.csv)"},
      {kTextFilterCsvComma, "CSV (decimal comma, ;) (*.csv)"},
      {kTextCloseMonitoring, "Are you sure you want to stop the monitoring? The history recording will stop!"},
      {kTextPublishConnected, "Connected to the MQTT server %1."},
  };
  for (const auto& [index, text] : messages) EXPECT_EQ(MainWindowText(english, index), text) << index;
  // The main window turns the input files' texts into English for the whole program.
  InputFileFailure failure;
  std::string bytes;
  ASSERT_FALSE(ReadInputFile(folder_, 1000, bytes, &failure));
  EXPECT_EQ(failure.Message(folder_), "Could not open the file \"" + folder_ + "\": is not a regular file (it is a folder)");
}

// The English file reaches the texts the other windows build for themselves beyond their captions.
TEST_F(TranslationFiles, EnglishFileTranslatesTheWindowsOwnTexts) {
  struct Case {
    const char* window;
    const char* key;
    const char* text;
  };
  const Case cases[] = {
      {"help", "FormHelp title", "Help"},
      {"help", "ButtonBack text", "Back"},
      {"help", "ButtonBack hint", "Goes back to the previous page"},
      {"help", "ButtonForward text", "Forward"},
      {"help", "ButtonForward hint", "Goes forward to the next page"},
      {"publication", "EditQueueSize hint",
       "How much of the readings is kept while the server does not answer; when it is full, the oldest are discarded."},
  };
  std::map<std::string, Shown> shown;
  for (const Window& window : Windows()) shown[window.name] = ShownTexts(window.make(kEnglishFile).get());
  for (const Case& c : cases) {
    ASSERT_TRUE(shown[c.window].count(c.key)) << c.window << ": " << c.key;
    EXPECT_EQ(shown[c.window].at(c.key).toStdString(), c.text) << c.window << ": " << c.key;
  }
  // The topics shown once the settings are in.
  ASSERT_TRUE(ProgramTranslation().Load(kEnglishFile));
  TFormPublish publication;
  PublishEdit edit;
  edit.Prefix = "plant";
  edit.Station = "line1";
  publication.Load(edit);
  const QLabel* topic = publication.findChild<QLabel*>("LabelTopic");
  ASSERT_NE(topic, nullptr);
  EXPECT_EQ(topic->text().toStdString(), "Topics: plant/line1/<device>/<parameter>");
}

}  // namespace
}  // namespace ostrevia
