#pragma once
// What the collect dialog (TFormCollect, "Coletar Dados") offers and what its "Co&letar" needs, without
// the dialog: the data loggers of DeviceList by label and type, the one chosen, the erase choice, and the
// dialog's texts with the translation lines that replace them.
//
// Translation lines of the dialog (Language.trl, counted from 0):
//   191 the caption "Coletar Dados"            139 LabelName "Nome"
//   113 LabelDev "Dispositivo"                 22  ButtonOK "Co&letar" (the line of the menu command
//   105 ButtonCancel "&Cancelar"                   "&Coletar", so that one translation names both)
//   259 ckEraseAcquis "&Apagar memória após a coleta"
//   90  text 0, "Nenhum": PanelDev while no logger is chosen
//   192 text 1: the network holds no logger to collect from
//   189 text 2, "Coletando as aquisições": the progress line while the memory is read
// Lines 177 (the pen set-up's "Erro na Leitura de tags internos") and 190 (the chart window's "Não há
// aquisições para coletar!") are read by the windows that show those texts; the dialog reads nothing from
// the logger itself and leaves the result of the collection to the chart window, so it has no target for
// them.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/message_catalogue.h"

namespace ostrevia {

class DeviceList;
struct CollectTexts;
struct EraseReport;

// The device type whose memory the collection reads.
inline constexpr std::string_view kCollectLoggerType = "Murlentrack";

// One logger as the dialog lists it: its label (ComboDevName) and its type (PanelDev).
struct CollectCandidate {
  std::string Name;
  std::string TypeName;
  friend bool operator==(const CollectCandidate&, const CollectCandidate&) = default;
};

// The devices of the list whose type is the logger's (letter case included, as the driver is named), in
// list order; devices without a label cannot be told apart and are left out. The caller holds
// NetworkLock().
std::vector<CollectCandidate> CollectableDevices(const DeviceList& devices);

// The entry to choose when the dialog opens: the logger collected last time when it is still offered,
// else the first; -1 when none is offered.
int InitialCollectIndex(const std::vector<CollectCandidate>& offered, std::string_view lastCollected);

// What "Co&letar" gives: the chosen logger's label and whether its memory is erased after the collection.
struct CollectChoice {
  std::string DeviceName;
  bool Erase = false;
  friend bool operator==(const CollectChoice&, const CollectChoice&) = default;
};

// "Co&letar" needs one of the offered loggers chosen; none otherwise (the dialog then stays open).
std::optional<CollectChoice> ChooseCollection(const std::vector<CollectCandidate>& offered, int index, bool erase);

// What the collect command tells when the link cannot be opened (nothing was read), and when an erase
// that was asked for was not done after a collection that succeeded, or cannot be known to be done
// (empty when it was done or not asked for).
std::string CollectPortMessage(const std::string& portName, const std::string& reason);
std::string CollectEraseMessage(const std::string& loggerName, const EraseReport& erase, const CollectTexts& texts);

enum CollectDialogText {
  kCollectTextNone = 0,        // "Nenhum"
  kCollectTextNoLogger = 1,    // the network holds no logger
  kCollectTextCollecting = 2,  // "Coletando as aquisições"
  kCollectDialogTextCount = 3,
};

std::vector<std::string> CollectDialogBuiltInTexts();
std::span<const TranslationTarget> CollectDialogCaptionLines();
std::span<const MessageLine> CollectDialogMessageLines();

}  // namespace ostrevia
