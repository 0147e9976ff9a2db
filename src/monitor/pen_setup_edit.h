#pragma once
// The pen set-up dialog (TFormConfMonitor) without its widgets. The dialog shows and edits a
// PenSetupContent: the monitoring set-up its controls hold (the apply's input, monitor/pen_setup_apply.h)
// and, per row, the parameter list and the type display. What is not about widgets lives here:
//   - the device choices after a network apply, a row's parameter list (its device type's driver names
//     the parameters; the text selected before stays selected when it is listed again) and its type
//     display (the type of the network row whose label the device list shows);
//   - the content a monitoring window gives the dialog when it becomes active, and what hiding empties;
//   - the reads from a "Murlentrack" data logger: a channel's tag, unit and decimals, the logger's title
//     and its active channels, and the automatic filling of all eight rows from them.
// The logger reads use the link under the network lock, taken here and never held while a message is
// given or a question asked; they open the link with the network configuration's port and baud when it
// is closed. A failed read says why and leaves the fields as they were.
#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/message_catalogue.h"
#include "devices/network_table.h"
#include "monitor/monitor_model.h"
#include "monitor/monitoring_setup.h"
#include "monitor/pen_setup_apply.h"

namespace ostrevia {

class Progress;

// The device type whose channels the dialog can read from the device itself.
inline constexpr std::string_view kLoggerType = "Murlentrack";
inline constexpr int kLoggerChannels = 8;

// --- The dialog's message table ------------------------------------------------------------------------

enum PenSetupText {
  kPsCaption,            // "Configuração de Penas"
  kPsFilterHistory,      // the file chooser's filter, first half
  kPsFilterAll,          // and second half
  kPsHistoryTitle,       // "Arquivo Histórico"
  kPsDecimals,
  kPsEmptyFileName,
  kPsFileExists,
  kPsNone,               // "Nenhum": the first entry of every device list
  kPsDeviceNotFound,
  kPsCaptionSuffix,      // " - Monitoração e Aquisição"
  kPsCreateNewHistory,
  kPsPensChanged,
  kPsAttention,          // "Atenção"
  kPsPortBusy1,          // "A Porta Serial COM"
  kPsPortBusy2,          // "está em uso ou é inexistente"
  kPsFillQuestion,
  kPsWait,               // "Aguarde ..."
  kPsReadingTags,        // "Lendo tags do Murlentrack..."
  kPsNoInternalTags,
  kPsTagPort,
  kPsTagProgress,        // "Lendo tags internos da Pena"
  kPsInputTypes,
  kPsTags,
  kPsNoSuchDevice,
  kPsTitle,
  kPsNoActiveChannels,
  kPsInvalidCharacters,
  kPenSetupTextCount
};

// The built-in texts, one per PenSetupText, and the translation lines that replace them.
std::vector<std::string> PenSetupBuiltInTexts();
std::span<const MessageLine> PenSetupMessageLines();

// The logger reads' texts.
struct LoggerReadTexts {
  std::string FillQuestion =
      "Preencher todos os parâmetros para o Murlentrack? O Murlentrack deverá estar conectado e energizado.";
  std::string Wait = "Aguarde ...";
  std::string ReadingTags = "Lendo tags do Murlentrack...";
  std::string NoInternalTags = "Este dispositivo não possui tags internos!";
  std::string Port = "A porta está em uso ou inexistente! Não foi possível realizar leitura de tags internos!";
  std::string TagProgress = "Lendo tags internos da Pena";
  std::string InputTypes = "Erro na Leitura dos tipos de entrada";
  std::string Tags = "Erro na Leitura de tags internos";
  std::string NoSuchDevice = "Este dispositivo não existe ou não é válido!";
  std::string Title = "Erro na leitura do Título";
  std::string NoActiveChannels = "Não há canais ativos neste dispositivo!";
};

// The apply's and the logger reads' texts as a (translated) table gives them.
PenSetupTexts ApplyTextsOf(const MessageTable& table);
LoggerReadTexts LoggerTextsOf(const MessageTable& table);

// The file chooser's filter: its two halves joined by "|".
std::string HistoryFileFilter(const MessageTable& table);

// --- Rows ------------------------------------------------------------------------------------------------

// One row's lists besides what the set-up holds (the device text, the parameter selected, tag, unit and
// decimals are in MonitoringSetup::Pens).
struct PenRowLists {
  std::vector<std::string> Parameters;
  std::string TypeDisplay;
};

struct PenSetupContent {
  MonitoringSetup Setup;
  std::array<PenRowLists, kMonitorPens> Rows;
};

// The device lists' entries: "Nenhum", then every applied label that is not empty, in network-row order.
std::vector<std::string> DeviceChoices(const AppliedLabels& applied);
// The entry a refilled device list shows: the one it showed when still listed, else "Nenhum".
std::string KeptDeviceChoice(const std::vector<std::string>& choices, const std::string& previous);

// The type of the first network row (1..64) whose label is the device text; empty when none is (an
// empty text matches no row).
std::string TypeDisplayOf(const NetworkTable& table, std::string_view deviceText);

struct ParameterChoice {
  std::vector<std::string> Parameters;
  std::string Selected;  // empty with an empty list
  std::string TypeDisplay;
};
// FillParameterList for a device text: the device found by label in the list (under the network lock,
// taken here); its type's driver names the parameters (count, then names); `remembered` stays selected
// when listed, else the first entry is. No device, no driver or no DV_GetDeviceParam: an empty list.
ParameterChoice ParameterChoiceOf(const DeviceList& devices, const NetworkTable& table, std::string_view deviceText,
                                  std::string_view remembered);
// The same into row `row` (0-based) of the content, remembering the row's selected parameter.
void FillParameterList(PenSetupContent& content, int row, const DeviceList& devices, const NetworkTable& table);

// The window's activation: the rows from its pens (an empty device or parameter name becomes "Nenhum" in
// the window; device, parameters with the pen's selected, tag and unit from the value panel, decimals
// as text, empty for 0), the title, and the history group from its recorder (file name and rate), or
// cleared with the rate 5. The constants group stays as it is.
void FillFromWindow(PenSetupContent& content, MonitorWindow& window, const NetworkTable& table);

// Hiding: every row's type display, parameter list, tag and unit, and the title, emptied.
void EmptyOnHide(PenSetupContent& content);

// "&Constantes" ticked: the names "Const. 1" and "Const. 2", the values 100 and 0, each tag its name.
void PresetConstants(MonitoringSetup& setup);

// "&Fechar": with no row showing a type, the window itself is asked to close.
bool NoPenConfigured(const PenSetupContent& content);

// --- Logger reads --------------------------------------------------------------------------------------

// Channel assignment of the automatic filling: a cursor starts at channel 0; each row in turn takes the
// next active channel at or after it and the cursor moves past; once none is left, this and every later
// row gets -1 (its device list shows "Nenhum").
std::array<int, kMonitorPens> AssignActiveChannels(const std::array<bool, kLoggerChannels>& active);

// The decimals field after a channel's tags were read: input types 8 and 17 give "1", other types below
// 18 leave the field; 18 and above give the logger's decimal places unless they are 0. Empty: leave it.
std::string LoggerDecimalsText(int inputType, int loggerDecimals);

// Messages of the logger reads: the text, and whether it is shown with the caption "Atenção" and the
// exclamation icon.
using LoggerSay = std::function<void(const std::string& text, bool attention)>;

// ReadInternalTags: row `row`'s (0-based) tag, unit and decimals from logger channel `channel` (0..7),
// with the progress window's line naming the pen. Nothing when the row shows no type.
void ReadInternalTags(PenSetupContent& content, int row, int channel, MonitorEnvironment& env, Progress& progress,
                      const LoggerReadTexts& texts, const LoggerSay& say);
// ReadLoggerTitle: the title from the logger of row `row`, when that row shows a logger.
void ReadLoggerTitle(PenSetupContent& content, int row, MonitorEnvironment& env, const LoggerReadTexts& texts,
                     const LoggerSay& say);
// ReadActiveChannels: the channel enables of the logger labelled `deviceLabel`; all clear when there is
// no such device or row 1 does not show a logger, or when the link cannot be opened (which is said).
std::array<bool, kLoggerChannels> ReadActiveChannels(const PenSetupContent& content, std::string_view deviceLabel,
                                                      MonitorEnvironment& env, const LoggerReadTexts& texts,
                                                      const LoggerSay& say);

// A panel click: the progress window ("Aguarde ...", an empty line, the bar at 50) around
// ReadInternalTags for the row and its selected parameter.
void ReadPanelTags(PenSetupContent& content, int row, MonitorEnvironment& env, Progress& progress,
                   const LoggerReadTexts& texts, const LoggerSay& say);

// The device of pen 1 changed: the poll pauses (restored at the end however it ends), row 1's list is
// filled, and when its device exists and is a logger, ContinueHistory is clear and rows 2..8 show no
// type, `ask` is asked the filling question; on Yes every row takes the logger, the active channels are
// assigned, each row's tags are read and the title too, under the progress window. True when it filled.
bool AutoFillLogger(PenSetupContent& content, MonitorEnvironment& env, const NetworkTable& table,
                    bool continueHistory, Progress& progress, const LoggerReadTexts& texts,
                    const std::function<bool(const std::string& question)>& ask, const LoggerSay& say);

// The link opened with the environment's port and baud when it is closed; false when it stays closed.
// The caller holds the network lock.
bool EnsureMonitorLink(const MonitorEnvironment& env);

}  // namespace ostrevia
