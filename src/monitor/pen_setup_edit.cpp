/*
 * Fills, clears and reads back the values behind the pen set-up dialog, working on a plain
 * PenSetupContent with no widgets. Parameter lists come from the live device list and type
 * displays from the applied network table, and both are stored per row by FillParameterList. The
 * logger functions depend on that stored type display, so a row's list has to be filled before its
 * tags or title are read. Device lookups and link traffic run under NetworkLock, while messages go
 * out through callbacks once the lock is released. AutoFillLogger chains these pieces to fill all
 * rows from one logger.
 */
#include "monitor/pen_setup_edit.h"

#include <algorithm>
#include <mutex>

#include "base/network_lock.h"
#include "collect/progress.h"
#include "devices/device_list.h"
#include "devices/device_reads.h"
#include "devices/driver_interface.h"
#include "devices/network_config.h"
#include "link/serial_link.h"
#include "monitor/poll_loop.h"

namespace ostrevia {
namespace {

// Ties a message's slot to its line in the translation file and to the text used without a
// translation.
struct BuiltIn {
  PenSetupText index;
  int line;
  const char* text;
};

// The table: index, translation line, built-in text.
const BuiltIn kTexts[] = {
    {kPsCaption, 128, "Configuração de Penas"},
    {kPsFilterHistory, 59, "Arquivo Ostrevia|*.hst"},
    {kPsFilterAll, 153, "Todos os Arquivos|*.*"},
    {kPsHistoryTitle, 154, "Arquivo Histórico"},
    {kPsDecimals, 156, "Posição do Ponto Decimal deve estar entre 0 e 3!"},
    {kPsEmptyFileName, 157, "Informe o nome do arquivo de histórico!"},
    {kPsFileExists, 158,
     "Arquivo já existe! Continuar ao final do arquivo? Para continuar ao final do arquivo clique <Yes>. Para "
     "reiniciar os dados no arquivo clique <No>"},
    {kPsNone, 90, "Nenhum"},
    {kPsDeviceNotFound, 159, "Dispositivo não encontrado"},
    {kPsCaptionSuffix, 160, " - Monitoração e Aquisição"},
    {kPsCreateNewHistory, 161, "Criar novo arquivo histórico?"},
    {kPsPensChanged, 162,
     "Houve mudança nas penas. O arquivo histórico não pode ser utilizado com esta alteração. Reinicie o "
     "histórico."},
    {kPsAttention, 163, "Atenção"},
    {kPsPortBusy1, 164, "A Porta Serial COM"},
    {kPsPortBusy2, 165, "está em uso ou é inexistente"},
    {kPsFillQuestion, 170,
     "Preencher todos os parâmetros para o Murlentrack? O Murlentrack deverá estar conectado e energizado."},
    {kPsWait, 171, "Aguarde ..."},
    {kPsReadingTags, 172, "Lendo tags do Murlentrack..."},
    {kPsNoInternalTags, 173, "Este dispositivo não possui tags internos!"},
    {kPsTagPort, 174, "A porta está em uso ou inexistente! Não foi possível realizar leitura de tags internos!"},
    {kPsTagProgress, 175, "Lendo tags internos da Pena"},
    {kPsInputTypes, 176, "Erro na Leitura dos tipos de entrada"},
    {kPsTags, 177, "Erro na Leitura de tags internos"},
    {kPsNoSuchDevice, 178, "Este dispositivo não existe ou não é válido!"},
    {kPsTitle, 179, "Erro na leitura do Título"},
    {kPsNoActiveChannels, 266, "Não há canais ativos neste dispositivo!"},
    {kPsInvalidCharacters, 279,
     "Nome do arquivo de histórico possui caracteres inválidos.\n Substituir caracteres inválidos por _ ?"},
};
// Checks only the number of entries. An index listed twice would still pass and leave another slot
// with an empty built-in text, so each index must appear once.
static_assert(std::size(kTexts) == kPenSetupTextCount);

// Keeps the table's own order, since each entry carries its index; PenSetupBuiltInTexts instead
// places every text at its index.
constexpr std::array<MessageLine, kPenSetupTextCount> BuildLines() {
  std::array<MessageLine, kPenSetupTextCount> lines{};
  for (size_t i = 0; i < lines.size(); ++i) lines[i] = {kTexts[i].index, kTexts[i].line};
  return lines;
}
const std::array<MessageLine, kPenSetupTextCount> kLines = BuildLines();

// Gives the 0-based position of the first exact match, or -1 when the text is not listed.
int SelectedIndex(const std::vector<std::string>& list, const std::string& text) {
  const auto it = std::find(list.begin(), list.end(), text);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

bool ShowsLogger(const PenRowLists& row) { return row.TypeDisplay == kLoggerType; }

}  // namespace

std::vector<std::string> PenSetupBuiltInTexts() {
  std::vector<std::string> texts(kPenSetupTextCount);
  for (const BuiltIn& t : kTexts) texts[t.index] = t.text;
  return texts;
}

// The span views a static array, so it stays valid after the call.
std::span<const MessageLine> PenSetupMessageLines() { return kLines; }

// Copies the messages out by index, so the apply step can work without the message table.
PenSetupTexts ApplyTextsOf(const MessageTable& t) {
  PenSetupTexts texts;
  texts.Decimals = t[kPsDecimals];
  texts.EmptyFileName = t[kPsEmptyFileName];
  texts.InvalidCharacters = t[kPsInvalidCharacters];
  texts.FileExists = t[kPsFileExists];
  texts.DeviceNotFound = t[kPsDeviceNotFound];
  texts.CreateNewHistory = t[kPsCreateNewHistory];
  texts.PensChanged = t[kPsPensChanged];
  texts.PortBusy1 = t[kPsPortBusy1];
  texts.PortBusy2 = t[kPsPortBusy2];
  texts.CaptionSuffix = t[kPsCaptionSuffix];
  return texts;
}

LoggerReadTexts LoggerTextsOf(const MessageTable& t) {
  LoggerReadTexts texts;
  texts.FillQuestion = t[kPsFillQuestion];
  texts.Wait = t[kPsWait];
  texts.ReadingTags = t[kPsReadingTags];
  texts.NoInternalTags = t[kPsNoInternalTags];
  texts.Port = t[kPsTagPort];
  texts.TagProgress = t[kPsTagProgress];
  texts.InputTypes = t[kPsInputTypes];
  texts.Tags = t[kPsTags];
  texts.NoSuchDevice = t[kPsNoSuchDevice];
  texts.Title = t[kPsTitle];
  texts.NoActiveChannels = t[kPsNoActiveChannels];
  return texts;
}

// Joins two filters that are each already a label and a pattern split by a bar, giving four
// bar-separated fields.
std::string HistoryFileFilter(const MessageTable& t) { return t[kPsFilterHistory] + "|" + t[kPsFilterAll]; }

// The no-device text always comes first and blank labels are dropped, so a position in this list
// is not a slot number in the applied labels.
std::vector<std::string> DeviceChoices(const AppliedLabels& applied) {
  std::vector<std::string> choices{std::string(kNoDeviceText)};
  for (const std::string& label : applied)
    if (!label.empty()) choices.push_back(label);
  return choices;
}

// Falls back to the no-device text when the earlier choice is no longer listed, for example after
// its label was changed in the network table.
std::string KeptDeviceChoice(const std::vector<std::string>& choices, const std::string& previous) {
  return SelectedIndex(choices, previous) >= 0 ? previous : std::string(kNoDeviceText);
}

// The first row with exactly this label decides. Empty text is turned away first, because it would
// otherwise match any row that has no label.
std::string TypeDisplayOf(const NetworkTable& table, std::string_view deviceText) {
  if (deviceText.empty()) return {};
  for (const NetworkRow& row : table)
    if (row.Label == deviceText) return row.Device;
  return {};
}

// Builds a row's list from the device's driver type and keeps the remembered parameter if the
// driver still offers it, else takes the first one. An unknown device gives an empty list and an
// empty selection, while the type display is looked up in the table on its own.
ParameterChoice ParameterChoiceOf(const DeviceList& devices, const NetworkTable& table, std::string_view deviceText,
                                  std::string_view remembered) {
  ParameterChoice choice;
  std::string type;
  bool found = false;
  {
    // The lock covers just the lookup. The type name is copied out so that the device pointer is
    // not used after the lock is released.
    std::lock_guard lock(NetworkLock());
    if (const Device* d = devices.FindByName(deviceText)) {
      found = true;
      type = d->TypeName;
    }
  }
  if (found) {
    const int n = DriverParamCount(type);
    // Driver parameters count from 1, but their places in the list count from 0, so parameter 1
    // lands at position 0. The list ends at the first number without a text.
    for (int k = 1; k <= n; ++k) {
      const std::optional<std::string> name = DriverParamText(type, k);
      if (!name) break;
      choice.Parameters.push_back(*name);
    }
    const auto it = std::find(choice.Parameters.begin(), choice.Parameters.end(), remembered);
    if (it != choice.Parameters.end()) choice.Selected = *it;
    else if (!choice.Parameters.empty()) choice.Selected = choice.Parameters.front();
  }
  choice.TypeDisplay = TypeDisplayOf(table, deviceText);
  return choice;
}

// May change the row's parameter name as well as its list, when the old name is not offered by the
// device. Tag, unit and decimals stay as they were.
void FillParameterList(PenSetupContent& content, int row, const DeviceList& devices, const NetworkTable& table) {
  PenSetup& pen = content.Setup.Pens[row];
  ParameterChoice choice = ParameterChoiceOf(devices, table, pen.DeviceName, pen.ParameterName);
  content.Rows[row].Parameters = std::move(choice.Parameters);
  content.Rows[row].TypeDisplay = std::move(choice.TypeDisplay);
  pen.ParameterName = std::move(choice.Selected);
}

// Copies the window's pens, title and recorder state into the content; the constants are left
// alone. It also writes to the window itself, as the next lines show.
void FillFromWindow(PenSetupContent& content, MonitorWindow& w, const NetworkTable& table) {
  for (int k = 0; k < kMonitorPens; ++k) {
    MonitorPen& pen = w.Pens[k];
    // Blank names are replaced in the window's own pens too, so the window and the dialog hold the
    // same no-device text from here on.
    if (pen.DeviceName.empty()) pen.DeviceName = std::string(kNoDeviceText);
    if (pen.ParameterName.empty()) pen.ParameterName = std::string(kNoDeviceText);
    PenSetup& row = content.Setup.Pens[k];
    row.DeviceName = pen.DeviceName;
    row.ParameterName = pen.ParameterName;
    FillParameterList(content, k, w.Env.Devices, table);
    row.Tag = pen.TagLabel;
    row.Unit = pen.UnitLabel;
    // Zero decimals are shown as an empty field; 2 becomes "2".
    row.Decimals = pen.Decimals == 0 ? std::string() : std::to_string(pen.Decimals);
  }
  content.Setup.Title = w.Title;
  std::lock_guard lock(NetworkLock());  // the recorder thread reads the recorder's rate
  if (w.Recorder) {
    content.Setup.History = true;
    content.Setup.HistoryFileName = w.Recorder->GetFileName();
    content.Setup.RateSeconds = w.Recorder->Rate();
  } else {
    content.Setup.History = false;
    content.Setup.HistoryFileName.clear();
    content.Setup.RateSeconds = kDefaultRateSeconds;
  }
}

// Clearing the rows also empties their type displays, so NoPenConfigured holds afterwards. Device
// names, decimals, the history group and the constants keep their values.
void EmptyOnHide(PenSetupContent& content) {
  for (int k = 0; k < kMonitorPens; ++k) {
    content.Rows[k] = {};
    content.Setup.Pens[k].ParameterName.clear();
    content.Setup.Pens[k].Tag.clear();
    content.Setup.Pens[k].Unit.clear();
  }
  content.Setup.Title.clear();
}

// Sets name, value and tag of both constant lines, using the name as the tag; the unit is not
// touched.
void PresetConstants(MonitoringSetup& setup) {
  const char* names[] = {"Const. 1", "Const. 2"};
  const int32_t values[] = {100, 0};
  for (int i = 0; i < 2; ++i) {
    setup.ConstantLines[i].Name = names[i];
    setup.ConstantLines[i].Value = values[i];
    setup.ConstantLines[i].Tag = names[i];
  }
}

// Judges by type display rather than device name, so a row whose device label is missing from the
// network table counts as not configured.
bool NoPenConfigured(const PenSetupContent& content) {
  return std::all_of(content.Rows.begin(), content.Rows.end(),
                     [](const PenRowLists& row) { return row.TypeDisplay.empty(); });
}

// Hands the enabled channels to the rows in ascending order without gaps. With only channels 0 and
// 2 on, row 0 gets 0, row 1 gets 2 and the others get -1.
std::array<int, kMonitorPens> AssignActiveChannels(const std::array<bool, kLoggerChannels>& active) {
  std::array<int, kMonitorPens> assigned;
  assigned.fill(-1);
  int cursor = 0;
  for (int row = 0; row < kMonitorPens; ++row) {
    while (cursor < kLoggerChannels && !active[cursor]) ++cursor;
    if (cursor >= kLoggerChannels) break;  // none left: this row and the later ones get none
    assigned[row] = cursor++;
  }
  return assigned;
}

// Below input type 18 the logger's own decimals are ignored: types 8 and 17 give "1", the others
// an empty text. From 18 on the logger's value counts, so 3 gives "3" and 0 gives an empty text,
// which the caller takes as leave the field alone.
std::string LoggerDecimalsText(int inputType, int loggerDecimals) {
  if (inputType < 18) return inputType == 8 || inputType == 17 ? "1" : std::string();
  return loggerDecimals != 0 ? std::to_string(loggerDecimals) : std::string();
}

// A link that is already open is used as it is, without comparing its port or baud rate. Otherwise
// the baud text must be valid before opening is tried. The environment's hooks, when set, replace
// the driver calls.
bool EnsureMonitorLink(const MonitorEnvironment& env) {
  if (env.LinkIsOpen ? env.LinkIsOpen() : DDM_IfDriverExist()) return true;
  const std::optional<uint16_t> baud = SelectedBaudField(env.BaudText);
  if (!baud) return false;
  return env.OpenLink ? env.OpenLink(env.PortNumber, *baud) : DDM_OpenDriver(env.PortNumber, *baud);
}

// Steps 1-3 of a tags read and of the title read: the row's device exists, is shown as a logger, and the
// link is open or opens. The refusal's text, or empty.
static std::string CheckLoggerRow(const PenSetupContent& content, int row, const MonitorEnvironment& env,
                           const LoggerReadTexts& texts) {
  // Held over the lookup and the link opening alike. An empty result means the row passed, so
  // every refusal text has to be non-empty.
  std::lock_guard lock(NetworkLock());
  if (!env.Devices.FindByName(content.Setup.Pens[row].DeviceName)) return texts.NoSuchDevice;
  if (content.Rows[row].TypeDisplay != kLoggerType) return texts.NoInternalTags;
  if (!EnsureMonitorLink(env)) return texts.Port;
  return {};
}

// Reads one channel of the row's logger into its tag, unit and decimals. The row is written only
// after both reads succeed, so a failure leaves its old values in place.
void ReadInternalTags(PenSetupContent& content, int row, int channel, MonitorEnvironment& env, Progress& progress,
                      const LoggerReadTexts& texts, const LoggerSay& say) {
  PenSetup& pen = content.Setup.Pens[row];
  // A row without a device type is skipped silently, which lets AutoFillLogger call this for every
  // row, including those it has reset.
  if (content.Rows[row].TypeDisplay.empty()) return;
  // 1-3. Said once the lock is given back: a message box runs the event loop.
  if (const std::string refused = CheckLoggerRow(content, row, env, texts); !refused.empty()) {
    say(refused, false);
    return;
  }
  // 4.
  progress.SetText(texts.TagProgress + " " + std::to_string(row + 1));
  // 5-6. The input type, then tag, unit and decimal places.
  int inputType = 0, decimals = 0;
  std::string tag, unit, failed;
  {
    std::lock_guard lock(NetworkLock());
    // Looked up again because the lock was released after the checks and the device may have gone
    // since. A missing device is reported as an input type error.
    const Device* d = env.Devices.FindByName(pen.DeviceName);
    if (!d || ReadChannelInputType(*d, channel, inputType) != 0) failed = texts.InputTypes;
    else if (ReadChannelTagUnit(*d, channel, tag, unit, decimals) != 0) failed = texts.Tags;
  }
  if (!failed.empty()) {
    say(failed, false);
    return;
  }
  pen.Tag = tag;
  pen.Unit = unit;
  if (const std::string text = LoggerDecimalsText(inputType, decimals); !text.empty()) pen.Decimals = text;
}

void ReadLoggerTitle(PenSetupContent& content, int row, MonitorEnvironment& env, const LoggerReadTexts& texts,
                     const LoggerSay& say) {
  // Unlike a tags read, a row that is not a logger, or whose device has gone, is passed over
  // without a message.
  if (content.Rows[row].TypeDisplay != kLoggerType) return;
  std::string tag, failed;
  {
    std::lock_guard lock(NetworkLock());
    const Device* d = env.Devices.FindByName(content.Setup.Pens[row].DeviceName);
    if (!d) return;
    if (!EnsureMonitorLink(env)) failed = texts.Port;
    else if (ReadDeviceTag(*d, tag) != 0) failed = texts.Title;
  }
  if (!failed.empty()) {
    say(failed, false);
    return;
  }
  content.Setup.Title = tag;
}

// Returns all flags off when the device is unknown, row 0 does not show a logger, or the port or
// the read fails. Only the port failure is reported here.
std::array<bool, kLoggerChannels> ReadActiveChannels(const PenSetupContent& content, std::string_view deviceLabel,
                                                      MonitorEnvironment& env, const LoggerReadTexts& texts,
                                                      const LoggerSay& say) {
  std::array<bool, kLoggerChannels> flags{};
  bool portFailed = false;
  {
    std::lock_guard lock(NetworkLock());
    const Device* d = env.Devices.FindByName(deviceLabel);
    if (!d || content.Rows[0].TypeDisplay != kLoggerType) return flags;
    if (!EnsureMonitorLink(env)) portFailed = true;
    else ReadChannelEnables(*d, flags);  // a failed read clears every flag
  }
  if (portFailed) say(texts.Port, false);
  return flags;
}

// Uses the position of the chosen parameter in the row's list as the logger channel, so the list
// must keep the driver's order. The progress window is shown only around this single read.
void ReadPanelTags(PenSetupContent& content, int row, MonitorEnvironment& env, Progress& progress,
                   const LoggerReadTexts& texts, const LoggerSay& say) {
  progress.Show(texts.Wait);
  progress.SetText("");
  progress.SetPosition(50);
  const int channel = SelectedIndex(content.Rows[row].Parameters, content.Setup.Pens[row].ParameterName);
  ReadInternalTags(content, row, channel, env, progress, texts, say);
  progress.Hide();
}

// Offers the fill and, if accepted, carries it out. False means the conditions or the answer
// stopped it, with only row 0's list refreshed; true means the fill ran, even if some reads failed
// and were reported. Polling stays paused until the function returns, whichever way it leaves.
bool AutoFillLogger(PenSetupContent& content, MonitorEnvironment& env, const NetworkTable& table,
                    bool continueHistory, Progress& progress, const LoggerReadTexts& texts,
                    const std::function<bool(const std::string& question)>& ask, const LoggerSay& say) {
  // 1.
  const MonitorPollPause pause(env.Poll, env.AutoComm);
  // 2.
  FillParameterList(content, 0, env.Devices, table);
  // 3.
  const std::string device = content.Setup.Pens[0].DeviceName;
  bool exists;
  {
    std::lock_guard lock(NetworkLock());
    exists = env.Devices.FindByName(device) != nullptr;
  }
  // The offer is made only for an existing logger in row 0, with no history being continued and no
  // type shown in the other rows, so rows already set up are not overwritten.
  if (!exists || !ShowsLogger(content.Rows[0]) || continueHistory) return false;
  for (int k = 1; k < kMonitorPens; ++k)
    if (!content.Rows[k].TypeDisplay.empty()) return false;
  // Without a callback to ask, the answer counts as no.
  if (!ask || !ask(texts.FillQuestion)) return false;
  // 3.1
  progress.Show(texts.Wait);
  progress.SetText(texts.ReadingTags);
  progress.SetPosition(0);
  // 3.2
  for (int k = 1; k < kMonitorPens; ++k) {
    // Every row takes the logger first, so that each has a parameter list from which its channel
    // can be picked below.
    content.Setup.Pens[k].DeviceName = device;
    FillParameterList(content, k, env.Devices, table);
  }
  // 3.3
  const std::array<bool, kLoggerChannels> active = ReadActiveChannels(content, device, env, texts, say);
  // A failed port or enable read also arrives as all flags off, so this message can follow the
  // port message.
  if (std::none_of(active.begin(), active.end(), [](bool on) { return on; })) say(texts.NoActiveChannels, true);
  // 3.4
  const std::array<int, kMonitorPens> assigned = AssignActiveChannels(active);
  for (int k = 0; k < kMonitorPens; ++k) {
    PenSetup& pen = content.Setup.Pens[k];
    const std::vector<std::string>& parameters = content.Rows[k].Parameters;
    if (assigned[k] >= 0) {
      // A channel beyond the end of the parameter list leaves the row on the parameter
      // FillParameterList chose.
      if (assigned[k] < static_cast<int>(parameters.size())) pen.ParameterName = parameters[assigned[k]];
    } else {
      // Rows left without a channel go back to no device, and refilling the list drops the
      // logger's parameters. With no active channel this includes row 0.
      pen.DeviceName = std::string(kNoDeviceText);
      FillParameterList(content, k, env.Devices, table);
    }
  }
  // 3.5
  for (int k = 0; k < kMonitorPens; ++k) {
    // Turns the chosen parameter back into its channel number, the reverse of the assignment
    // above.
    const int channel = SelectedIndex(content.Rows[k].Parameters, content.Setup.Pens[k].ParameterName);
    ReadInternalTags(content, k, channel, env, progress, texts, say);
    // The last of the eight rows has index 7, so the bar runs from 0 through 42 at row 3 to 100.
    progress.SetPosition(k * 100 / 7);
  }
  // 3.6
  ReadLoggerTitle(content, 0, env, texts, say);
  progress.Hide();
  return true;
}

}  // namespace ostrevia
