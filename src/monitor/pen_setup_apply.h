#pragma once
// The pen set-up's apply ("&Aplicar") as a core operation: it takes the dialog's contents (a
// MonitoringSetup) into a monitoring window: finds the devices, marks them for polling, writes the
// pens' decimals and units into the devices, raises the use counts, creates, keeps or replaces the
// history recorder, sets the constant lines, opens the link and starts the chart timer. The poll is
// paused while it works and restored however it ends. The monitoring-file loader runs it per window.
#include <functional>
#include <string>
#include <vector>

#include "devices/network_config.h"
#include "monitor/monitor_model.h"
#include "monitor/monitoring_setup.h"

namespace ostrevia {

// The dialog's message texts (its translatable message table).
struct PenSetupTexts {
  std::string Decimals = "Posição do Ponto Decimal deve estar entre 0 e 3!";
  std::string EmptyFileName = "Informe o nome do arquivo de histórico!";
  std::string InvalidCharacters =
      "Nome do arquivo de histórico possui caracteres inválidos.\n Substituir caracteres inválidos por _ ?";
  std::string FileExists =
      "Arquivo já existe! Continuar ao final do arquivo? Para continuar ao final do arquivo clique <Yes>. Para "
      "reiniciar os dados no arquivo clique <No>";
  std::string DeviceNotFound = "Dispositivo não encontrado";
  std::string CreateNewHistory = "Criar novo arquivo histórico?";
  std::string PensChanged =
      "Houve mudança nas penas. O arquivo histórico não pode ser utilizado com esta alteração. Reinicie o histórico.";
  std::string PortBusy1 = "A Porta Serial COM";
  std::string PortBusy2 = "está em uso ou é inexistente";
  std::string BaudLabel = kBaudLabel;  // names the stored baud text when it selects no entry
  std::string CaptionSuffix = " - Monitoração e Aquisição";
  // A history file is recorded by one window: %1 is the name given, %2 the caption of the window that
  // records it.
  std::string FileInUse = "O arquivo histórico \"%1\" já está sendo gravado pela janela \"%2\". "
                          "Escolha outro arquivo para esta janela.";
  // Only a regular file, or a new name in a folder that can be written, is recorded into: %1 is the
  // name, %2 says what it is instead.
  std::string NotAFile = "O arquivo histórico \"%1\" não pode ser gravado: %2. Informe um arquivo "
                         "comum ou um nome novo numa pasta com permissão de gravação.";
};

// The questions the apply may ask; a missing answer counts as No (and as Cancel for the existing file).
struct ApplyQuestions {
  enum class Existing { Continue, Restart, Cancel };
  std::function<bool(const std::string& question)> ReplaceInvalidCharacters;
  std::function<Existing(const std::string& question)> ExistingFile;
  std::function<bool(const std::string& question)> CreateNewHistory;
  // Shows the messages gathered so far before a question asked after the pens (the boxes then come in
  // the order the steps meet them); without it every message waits in PenSetupResult::Messages.
  std::function<void(const std::string& message)> ShowMessage;
};

struct PenSetupResult {
  bool Completed = false;      // every step ran; the dialog hides
  bool NameRepaired = false;   // the file field's invalid characters were replaced: apply again
  bool HideDialog = false;     // also after a port failure
  std::vector<std::string> Messages;  // shown to the user, in order
  std::vector<int> PensNotFound;      // 0-based pens whose device was not found
  // The set-up records to a history file that could not be created or continued (a file of the
  // legacy format, one that cannot be read), to a name that is no regular file nor a new name in a
  // folder that can be written, or to a file another window records: the message says which and why
  // (nothing is asked about such a file); the pens are applied all the same and the window charts
  // without recording.
  bool NotRecording = false;
  // With NotRecording: the file the set-up named that is not recorded (as the message names it).
  std::string NotRecordedFile;
};

// dialog: the pen set-up as edited; the apply writes back what the dialog shows afterwards (rows of
// pens not found emptied, empty tags filled with the parameter name, a repaired file name).
// continueHistory: the dialog's ContinueHistory flag, updated as the apply decides.
PenSetupResult ApplyPenSetup(MonitorWindow& window, MonitoringSetup& dialog, bool& continueHistory,
                          const ApplyQuestions& questions, const PenSetupTexts& texts = {});

// The history file field with the characters a file name cannot hold ("|", "<", ">", "?", "*", and "/"
// inside a name) replaced by "_". On this system "/" separates the folders of a path: those stay.
std::string RepairHistoryFileName(const std::string& field);

// The history file name a set-up records into: ".hst" added when the name does not contain it.
std::string HistoryFileNameOf(const std::string& field);

// Whether two names reach one file: the same path once both are made absolute and their links,
// "." and ".." resolved (as far as they exist), or the same file of the same file system.
bool SameHistoryFile(const std::string& a, const std::string& b);

// Loader steps for one "Graph N" section, after the window was created: the dialog is filled from the
// set-up (a pen's parameter as the device type lists it: the file's when listed, else the first), the
// constant lines read are set in the shared record and the window's series, the pens' colours, lines,
// sound, alarms and recognition are set, and the apply runs with ContinueHistory set (an existing
// history file is continued without asking). A file name with characters a file name cannot hold is
// repaired and applied again.
// `shown`, when given, receives the dialog's contents as the apply left them.
PenSetupResult ApplyLoadedSetup(MonitorWindow& window, const MonitoringSetup& setup, const PenSetupTexts& texts = {},
                                MonitoringSetup* shown = nullptr);

// What the loader sets in a window directly, before the apply: the constant lines the set-up enables
// (in the shared record and the window's series) and the pens' series, alarms and recognition. A
// section whose reading stopped gets only this.
void SetLoadedSeries(MonitorWindow& window, const MonitoringSetup& setup);

}  // namespace ostrevia
