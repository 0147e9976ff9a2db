#pragma once
// Message tables and the table-driven translation that every window follows: a window lists its
// targets as {target, line, suffix} and its message-table entries as {index, line}; a TranslationPass
// applies them from the loaded "Language.trl" and remembers the first line the file lacked, so that a
// short file keeps the built-in texts and is reported once.
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrevia {

class TranslationList;

// A window's texts, indexed as the window numbers them. Reading an index the table does not have gives
// the empty text.
class MessageTable {
 public:
  MessageTable() = default;
  explicit MessageTable(std::vector<std::string> builtIn) : texts_(std::move(builtIn)) {}
  const std::string& operator[](int index) const;
  void Set(int index, std::string text);
  int Size() const { return static_cast<int>(texts_.size()); }

 private:
  std::vector<std::string> texts_;
};

// One control text taken from a translation line, with an optional fixed suffix (":" for labels ...).
struct TranslationTarget {
  std::string_view target;  // the control's component name
  int line;
  std::string_view suffix = {};
};

// One message-table entry taken from a translation line.
struct MessageLine {
  int index;
  int line;
};

using TargetSetter = std::function<void(std::string_view target, const std::string& text)>;

class TranslationPass {
 public:
  explicit TranslationPass(const TranslationList& translation) : translation_(translation) {}

  // text := the line plus suffix; false when the file lacks the line, which is noted.
  bool Text(int line, std::string_view suffix, std::string& text);
  // Sets every target whose line exists; a missing line leaves that target alone.
  void Apply(std::span<const TranslationTarget> targets, const TargetSetter& set);
  void Apply(std::span<const MessageLine> lines, MessageTable& table);
  // Records a line some other translator found missing (-1: none).
  void NoteMissing(int line);

  int FirstMissingLine() const { return firstMissing_; }
  // One sentence naming the file and the first missing line; empty when nothing was missing.
  std::string Warning() const;
  // Warning() the first time any pass of the program has one to give, empty after that: a short file
  // is reported once, by the first window that finds a line missing.
  std::string WarningOnce() const;

 private:
  const TranslationList& translation_;
  int firstMissing_ = -1;
};

// --- The main window -------------------------------------------------------------------------------

inline constexpr int kMainMessageCount = 122;

// Main-window texts used by name.
enum MainText {
  kTextFileMissing = 1,          // "Arquivo não existe!"
  kTextFilterMon = 2,
  kTextFilterHst = 3,
  kTextSelectChart = 4,          // "Selecione um gráfico de arquivo ou coleta!"
  kTextInformationTitle = 6,     // "Informações Gerais"
  kTextCannotPrint = 7,          // "Esta janela não pode ser impressa!"
  kTextNothingToPrint = 8,       // "Não há janela para imprimir!"
  kTextPenSetupCaption = 9,      // "Configuração de Penas"
  kTextNoHistoryCharts = 10,     // "Não há gráficos de arquivo abertos!"
  kTextCannotCopy = 12,          // "Esta janela não pode ser copiada!"
  kTextNothingToCopy = 13,       // "Não há janela para copiar!"
  kTextFilePrefix = 28,          // "Arquivo "
  kTextNotExistSuffix = 29,      // " não existe!"
  kTextCommError = 30,           // "Erro de comunicação Código "
  kTextMaxMonitors = 38,
  kTextMonitorCaption = 39,      // "Monitoração "
  kTextOpenTitle = 40,           // "Abrir Arquivo"
  kTextSaveTitle = 41,           // "Salvar Arquivo"
  kTextSaveAsTitle = 42,         // "Salvar Arquivo Como"
  kTextExportTitle = 43,         // "Exportar para"
  kTextFilterText = 44,          // "Arquivo Texto (*.txt)|*.txt"
  kTextCollectCaption = 45,      // "Coleta"
  kTextReadingPart1 = 46,        // "Lendo 1ª parte Configuração"
  kTextReadingPart2 = 47,        // "Lendo 2ª parte Configuração"
  kTextAttention = 70,           // "Atenção"
  kTextSaveSettingsError = 71,   // "Erro ao salvar configurações !"
  kTextOneMonitoringFile = 72,   // "Não é possível abrir mais de um arquivo de Monitoração (.mon)."
  kTextFilterXls = 76,           // "Arquivo XLS (*.xls)|*.xls"
  kTextSelectListWindow = 77,    // "Selecione uma janela com a tabela de coletas!"
  kTextAutoCommName = 88,        // registry value name of the automatic-communication preference
  // Texts this program added after the table it follows, at its end: the status line while the link
  // is lost, "Conexão perdida na porta COM" + n + ". Tentando reconectar...".
  kTextLinkLost = 91,            // "Conexão perdida na porta COM"
  kTextLinkRetrying = 92,        // ". Tentando reconectar..."
  // The history filter of the older format, offered by "Salvar Como" after the current one.
  kTextFilterHstLegacy = 93,     // "Arquivo Histórico Ostrevia, versões anteriores (*.hst)|*.hst"
  // What the settings store found at start-up ("%1", "%2", "%3" stand for the names and reasons).
  kTextSettingsUnreadable = 94,
  kTextSettingsDamaged = 95,
  kTextSettingsCopyKept = 96,
  kTextSettingsNoCopy = 97,
  kTextSettingsNotRewritten = 98,
  kTextSettingsMovedAside = 99,
  kTextSettingsNotMovedAside = 100,
  kTextSettingsEmpty = 101,
  kTextSettingsTooLarge = 102,
  // The help and the memory dump, and the CSV export's file filter (a filter as the file dialog takes it).
  kTextNoManual = 103,           // "O manual do programa não foi encontrado. Procurado em:"
  kTextHelpNotOpened = 104,      // "Não foi possível abrir a ajuda: "
  kTextNoLoggerToDump = 105,     // "Não há nenhum Murlentrack na rede configurada para ler a memória."
  kTextFilterCsv = 106,          // "Arquivo CSV (*.csv)"
  // The question before a running monitoring is closed, a history chart that cannot be saved ("%1":
  // its caption), and the CSV export's second filter, the Brazilian dialect's.
  kTextCloseMonitoring = 107,
  kTextNotSavedNoData = 108,     // "\"%1\" não foi salvo: o gráfico não tem dados."
  kTextFilterCsvComma = 109,     // "CSV (vírgula decimal, ;) (*.csv)"
  // The help window: its caption while a page has no title of its own, its buttons and their hints,
  // and the link it could not hand on.
  kTextHelpCaption = 110,        // "Ajuda"
  kTextHelpBack = 111,           // "Voltar"
  kTextHelpBackHint = 112,
  kTextHelpForward = 113,        // "Avançar"
  kTextHelpForwardHint = 114,
  kTextLinkNotOpened = 115,      // "Não foi possível abrir o endereço: "
  // The MQTT publication dialog's texts beyond its captions ("%1": the server as host:port).
  kTextPublishTopics = 116,      // "Tópicos:"
  kTextPublishQueueHint = 117,
  kTextPublishPasswordTitle = 118,  // "Arquivo da senha"
  kTextPublishCaTitle = 119,        // "Certificado da autoridade (CA)"
  kTextPublishConnected = 120,      // "Conectado ao servidor MQTT %1."
  kTextPublishTopicLevels = 121,    // "<dispositivo>/<parâmetro>", the levels after the station's

};

// The 122 built-in texts, index 0 to 121; entries the program never fills are empty.
std::vector<std::string> MainBuiltInTexts();

// Text `index` of the main window's table as its translation gives it: the translated line when the
// file is loaded and holds it, else the built-in text. For windows that show the main window's messages.
std::string MainWindowText(const TranslationList& translation, int index);

// Menu captions and tool-button hints of the main window as built in (component name -> text), in
// the order the window shows them.
struct BuiltInText {
  std::string_view target;
  std::string_view text;
};
std::span<const BuiltInText> MainMenuCaptions();
std::span<const BuiltInText> MainToolHints();

std::span<const TranslationTarget> MainMenuCaptionLines();
std::span<const TranslationTarget> MainToolHintLines();
std::span<const MessageLine> MainMessageLines();
// The lines of the texts added at the table's end (91 := line 307, 92 := line 308, 93 to 102 := lines
// 309 to 318, 103 to 106 := lines 335 to 338, 107 to 121 := lines 339 to 353), after the highest
// line a complete file must have: taken when the file holds them, and a file without them is not short.
std::span<const MessageLine> MainAddedMessageLines();

// The main window's Language: captions, hints, the message table and the program-wide history texts
// table. Returns the pass so that the caller can report a short file once.
TranslationPass TranslateMainWindow(const TranslationList& translation, MessageTable& table,
                                    const TargetSetter& setCaption, const TargetSetter& setHint);

// --- Lines this program added ---------------------------------------------------------------------
// Texts the program shows beyond those of the table it follows get lines after the highest line a
// complete file must have (306). A file that ends before them is not short: those texts keep their
// built-in Portuguese and nothing is reported.
inline constexpr int kFirstAddedLine = 307;
// 307 to 318: the main window's texts 91 to 102 (MainAddedMessageLines).
inline constexpr int kMainExportCsvLine = 319;          // "Exportar seleção como CSV" (ItemExpCsv, ExpCsv)
inline constexpr int kMainPublishLine = 320;            // "Publicação &MQTT" (ItemPublicacao)
inline constexpr int kPrefsCommCaptionLine = 321;       // "Comunicação" (line 300 names a stored value)
inline constexpr int kPrefsLanguageCaptionLine = 322;   // "Idioma"
inline constexpr int kPrefsLanguageAutomaticLine = 323; // "Automático (pelo sistema)"
inline constexpr int kPrefsLanguageNoteLine = 324;      // the note that the choice applies at the next start
// 325 to 334: the MQTT publication dialog: its title, check box, seven labels and test button.
inline constexpr int kPublishDialogFirstLine = 325;
// 335 to 338: the main window's texts 103 to 106; 339 to 353: its texts 107 to 121.
// 354 to 362: the input files' texts (TranslateInputFileTexts in base/input_file.h).
inline constexpr int kInputFileFirstLine = 354;
// The highest line the program reads, added ones included: the shipped files hold at least this many + 1.
inline constexpr int kLastTranslationLine = 362;

// The splash window's caption: built in, and from line 180 when translated.
inline constexpr std::string_view kSplashCaption = "Iniciando o Ostrevia.   Aguarde.........";
inline constexpr int kSplashCaptionLine = 180;

// A message text with "%1", "%2", ... replaced by the values given, in one pass, so that a value
// holding "%2" (a path, a reason) stays as it is. A marker without a value stays in the text.
std::string FillPlaceholders(std::string_view text, std::initializer_list<std::string_view> values);

}  // namespace ostrevia
