/*
 * Holds the main window's built-in Portuguese texts and lays the lines of a translation file over
 * them. A TranslationPass fetches lines by number and overwrites a target or a MessageTable entry
 * only when the line is there, so gaps keep the built-in wording. The pass remembers the lowest
 * missing line for a warning, leaving out lines from kFirstAddedLine on. TranslateMainWindow does
 * this for the whole window, MainWindowText for a single text. The constexpr tables tie component
 * names and text indexes to line numbers, so these must be changed together.
 */
#include "base/message_catalogue.h"

#include <array>
#include <atomic>

#include "base/history_texts.h"
#include "base/input_file.h"
#include "base/translation.h"

namespace ostrevia {

// --- MessageTable ----------------------------------------------------------------------------------

const std::string& MessageTable::operator[](int index) const {
  // The function returns a reference, so the empty text for an index out of range has to outlive
  // the call.
  static const std::string kEmpty;
  if (index < 0 || index >= Size()) return kEmpty;
  return texts_[static_cast<size_t>(index)];
}

// Setting past the end grows the table, and the entries in between become empty texts. A negative
// index is ignored. Growing may move the texts, so references from operator[] must not be kept
// across a Set.
void MessageTable::Set(int index, std::string text) {
  if (index < 0) return;
  if (index >= Size()) texts_.resize(static_cast<size_t>(index) + 1);
  texts_[static_cast<size_t>(index)] = std::move(text);
}

// --- TranslationPass -------------------------------------------------------------------------------

bool TranslationPass::Text(int line, std::string_view suffix, std::string& text) {
  // The sign is tested before the cast, which would turn -1 into a huge line number.
  const std::string* found = line >= 0 ? translation_.Line(static_cast<size_t>(line)) : nullptr;
  // On a missing line text is left untouched and false is returned; both Apply methods then skip
  // the target, which is how its built-in text survives.
  if (found == nullptr) {
    NoteMissing(line);
    return false;
  }
  text = *found;
  text += suffix;
  return true;
}

void TranslationPass::Apply(std::span<const TranslationTarget> targets, const TargetSetter& set) {
  // One buffer serves all targets; Text assigns it afresh before the suffix is added, so nothing
  // carries over from the target before.
  std::string text;
  for (const TranslationTarget& target : targets) {
    if (Text(target.line, target.suffix, text)) set(target.target, text);
  }
}

void TranslationPass::Apply(std::span<const MessageLine> lines, MessageTable& table) {
  std::string text;
  for (const MessageLine& entry : lines) {
    if (Text(entry.line, {}, text)) table.Set(entry.index, text);
  }
}

// Keeps the smallest number, whatever the order of the calls: after 152 and then 40, firstMissing_
// is 40. A negative line is ignored, so a caller may pass on a "nothing missing" result unchecked.
// Lines from kFirstAddedLine on are not recorded, so a file that ends before them gives no
// warning.
void TranslationPass::NoteMissing(int line) {
  if (line < 0 || line >= kFirstAddedLine) return;
  if (firstMissing_ < 0 || line < firstMissing_) firstMissing_ = line;
}

std::string TranslationPass::Warning() const {
  // A negative firstMissing_ means that no line was missed.
  if (firstMissing_ < 0) return {};
  const std::string& path = translation_.FilePath();
  return "translation file \"" + (path.empty() ? std::string("Language.trl") : path) + "\" has " +
         std::to_string(translation_.Size()) + " lines and lacks line " + std::to_string(firstMissing_) +
         " (counting from 0); the built-in texts are kept where lines are missing";
}

// The flag is shared by all passes of the program, so after the first warning later ones stay
// silent, whichever window they come from.
std::string TranslationPass::WarningOnce() const {
  static std::atomic<bool> reported{false};
  // The order of the two tests matters: a pass without gaps returns before the exchange and does
  // not use up the one warning. exchange sets the flag and gives its old value in one step, so of
  // several threads only one gets the text.
  if (firstMissing_ < 0 || reported.exchange(true)) return {};
  return Warning();
}

// --- The main window -------------------------------------------------------------------------------

std::vector<std::string> MainBuiltInTexts() {
  // Entries not assigned below stay empty, such as 11, 31, 32 and 35 to 37; a translation can
  // still fill those, since BuildMessageLines gives them lines. The indexes are not checked here,
  // so kMainMessageCount must be greater than the highest one used.
  std::vector<std::string> texts(kMainMessageCount);
  texts[1] = "Arquivo não existe!";
  // The bar separates the description from the file pattern. A translated line replaces the whole
  // text, so it has to bring the bar and the pattern along.
  texts[2] = "Monitoração Ostrevia (*.mon)|*.mon";
  texts[3] = "Arquivo Histórico Ostrevia (*.hst)|*.hst";
  texts[4] = "Selecione um gráfico de arquivo ou coleta!";
  texts[5] = "Importação de arquivo ainda não implementada!";
  texts[6] = "Informações Gerais";
  texts[7] = "Esta janela não pode ser impressa!";
  texts[8] = "Não há janela para imprimir!";
  texts[9] = "Configuração de Penas";
  texts[10] = "Não há gráficos de arquivo abertos!";
  texts[12] = "Esta janela não pode ser copiada!";
  texts[13] = "Não há janela para copiar!";
  texts[14] = "Devem haver 2 gráficos de arquivo abertos para executar a Sobreposição!";
  texts[15] = "Não é possível realizar a Sobreposição com mais de 2 gráficos de arquivo abertos! Deixe apenas 2 gráficos!";
  texts[16] = "A janela do gráfico de arquivo deve estar selecionada para realizar a Sobreposição!";
  texts[17] = "Gráficos juntos somam mais de 16 Penas. Não é possível realizar a Sobreposição!";
  texts[18] = "Os gráficos possuem intervalos de aquisição diferentes. Não é possível realizar a Sobreposição!";
  texts[19] = "Forneça o Título do Gráfico de Sobreposição:";
  texts[20] = "Gráfico Sobreposição ";
  texts[21] = "Devem haver 2 gráficos de arquivo abertos para executar a Junção!";
  texts[22] = "Não é possível realizar a Junção com mais de 2 gráficos de arquivo abertos! Deixe apenas 2 gráficos!";
  texts[23] = "A janela do gráfico de arquivo deve estar selecionada para realizar a Junção!";
  texts[24] = "Gráficos juntos somam mais de 16 Penas. Não é possível realizar a Junção!";
  texts[25] = "Gráficos se cruzam no horário. Não é possível realizar a Junção!";
  texts[26] = "Forneça o Título do Gráfico de Junção:";
  texts[27] = "Gráfico Junção ";
  // The blank at the end of this text and the one at the start of the next belong to the wording:
  // a name put between the two would otherwise run into the words.
  texts[28] = "Arquivo ";
  texts[29] = " não existe!";
  texts[30] = "Erro de comunicação Código ";
  // A path and not a wording; BuildMessageLines leaves index 33 out, so that its line in the row
  // does not replace it.
  texts[33] = "\\Software\\Kova\\Ostrevia";
  texts[34] = "Nenhum";
  texts[38] = "O número máximo de Gráficos de monitoração que podem ser abertos é 8(oito)!";
  texts[39] = "Monitoração ";
  texts[40] = "Abrir Arquivo";
  texts[41] = "Salvar Arquivo";
  texts[42] = "Salvar Arquivo Como";
  texts[43] = "Exportar para";
  texts[44] = "Arquivo Texto (*.txt)|*.txt";
  texts[45] = "Coleta";
  texts[46] = "Lendo 1ª parte Configuração";
  texts[47] = "Lendo 2ª parte Configuração";
  texts[48] = "Coletando as aquisições";
  texts[49] = "";
  // The runs of dashes mark columns of 3, 10, 10 and eight times 7 characters; the blanks between
  // them are part of the layout.
  texts[50] = "---  ---------- ----------  -------  -------  -------  -------  -------  -------  -------  -------";
  texts[51] = "\\Software\\Kova\\Ostrevia";
  // This text and those up to 69 are names that BuildMessageLines gives no line, so the ordinary
  // message lines leave them alone.
  texts[52] = "Settings";
  texts[53] = "Preferencias";
  texts[54] = "Grafico";
  texts[55] = "Grid";
  texts[56] = "Escala";
  texts[57] = "Debug";
  texts[58] = "Enabled";
  texts[59] = "\\Software\\Kova\\Ostrevia\\Settings";
  texts[60] = "Communication";
  texts[61] = "Port";
  texts[62] = "Baud";
  texts[63] = "Timeout";
  texts[64] = "Address";
  texts[65] = "Device";
  texts[66] = "Label";
  texts[67] = "Preferences";
  texts[68] = "Graph";
  texts[69] = "Scale";
  texts[70] = "Atenção";
  texts[71] = "Erro ao salvar configurações !";
  texts[72] = "Não é possível abrir mais de um arquivo de Monitoração (.mon).";
  texts[73] = "\\Software\\Kova\\Ostrevia\\Configurator";
  texts[74] = "Window Size";
  texts[75] = "";
  texts[76] = "Arquivo XLS (*.xls)|*.xls";
  texts[77] = "Selecione uma janela com a tabela de coletas!";
  texts[78] = "Constantes";
  texts[79] = "Constante";
  texts[80] = "Valor";
  texts[81] = "Alta";
  texts[82] = "Baixa";
  texts[83] = "Habilita Constante";
  texts[84] = "Cor";
  texts[85] = "Linha Pontilhada";
  texts[86] = "Largura";
  texts[87] = "Configuração das Constantes";
  texts[88] = "AutoComm";
  texts[89] = "Parity";
  texts[90] = "";
  texts[kTextLinkLost] = "Conexão perdida na porta COM";
  // Opens with the full stop that ends the sentence before it, so it only reads well when appended
  // to another text.
  texts[kTextLinkRetrying] = ". Tentando reconectar...";
  texts[kTextFilterHstLegacy] = "Arquivo Histórico Ostrevia, versões anteriores (*.hst)|*.hst";
  // The marks %1 and %2 are in the form that FillPlaceholders replaces. They are found by number,
  // so a translation may change their order, but one that drops a mark loses that value.
  texts[kTextSettingsUnreadable] =
      "Não foi possível ler o arquivo de configurações %1 (%2); as configurações não serão salvas desta vez.";
  texts[kTextSettingsDamaged] = "O arquivo de configurações %1 estava danificado: %2 linha(s) não puderam ser lidas "
                                "(%3); essas configurações voltam aos valores padrão.";
  // This text and the next two additions to it begin with a blank, because they continue a message
  // instead of standing alone.
  texts[kTextSettingsCopyKept] = " O arquivo danificado foi guardado como %1.";
  texts[kTextSettingsNoCopy] =
      " Não foi possível guardar uma cópia dele, por isso as configurações não serão salvas desta vez.";
  texts[kTextSettingsNotRewritten] = " O arquivo não pôde ser regravado: %1.";
  texts[kTextSettingsMovedAside] =
      "O arquivo de configurações %1 estava danificado (%2) e foi guardado como %3; as configurações começam vazias.";
  texts[kTextSettingsNotMovedAside] = "O arquivo de configurações %1 estava danificado (%2) e não pôde ser posto de "
                                      "lado; as configurações não serão salvas desta vez.";
  texts[kTextSettingsEmpty] = "está vazio";
  // The size is written into the wording without a placeholder, so another limit would need this
  // text and its translations changed too.
  texts[kTextSettingsTooLarge] = "tem mais de 16 MB, grande demais para um arquivo de configurações";
  texts[kTextNoManual] = "O manual do programa não foi encontrado. Procurado em:";
  texts[kTextHelpNotOpened] = "Não foi possível abrir a ajuda: ";
  texts[kTextNoLoggerToDump] = "Não há nenhum Murlentrack na rede configurada para ler a memória.";
  // Unlike the filters above, this one has no bar and pattern after the description, and neither
  // has kTextFilterCsvComma; a translation has to keep to the same form.
  texts[kTextFilterCsv] = "Arquivo CSV (*.csv)";
  texts[kTextCloseMonitoring] =
      "Você tem certeza que deseja interromper a monitoração? O registro histórico será interrompido!";
  texts[kTextNotSavedNoData] = "\"%1\" não foi salvo: o gráfico não tem dados.";
  texts[kTextFilterCsvComma] = "CSV (vírgula decimal, ;) (*.csv)";
  texts[kTextHelpCaption] = "Ajuda";
  texts[kTextHelpBack] = "Voltar";
  texts[kTextHelpBackHint] = "Volta à página anterior";
  texts[kTextHelpForward] = "Avançar";
  texts[kTextHelpForwardHint] = "Avança para a página seguinte";
  texts[kTextLinkNotOpened] = "Não foi possível abrir o endereço: ";
  texts[kTextPublishTopics] = "Tópicos:";
  texts[kTextPublishQueueHint] =
      "O quanto das leituras é guardado enquanto o servidor não responde; cheia, as mais antigas são descartadas.";
  texts[kTextPublishPasswordTitle] = "Arquivo da senha";
  texts[kTextPublishCaTitle] = "Certificado da autoridade (CA)";
  texts[kTextPublishConnected] = "Conectado ao servidor MQTT %1.";
  texts[kTextPublishTopicLevels] = "<dispositivo>/<parâmetro>";
  return texts;
}

namespace {

// Each entry pairs a component name with its caption, where "&" marks the access key. The names
// are also the keys of kMenuCaptionLines and must be spelled alike in both. DumpOpc has no entry
// there, so its caption is the same in every language.
constexpr BuiltInText kMenuCaptions[] = {
    {"Arquivo1", "&Arquivo"},
    {"ItemOpen", "&Abrir"},
    {"ItemSave", "&Salvar"},
    {"ItemSaveAs", "Salvar &Como"},
    {"Fechar1", "&Fechar"},
    {"FecharTodos1", "Fechar &Todos"},
    {"ItemExport", "&Exportar gráfico"},
    {"ItemExpSel", "Exportar seleção do &gráfico"},
    {"ItemExpCsv", "Exportar seleção como CSV"},
    {"ItemExpXLS", "Exportar para &XLS"},
    {"ItemImport", "I&mportar"},
    {"ItemConfigPrinter", "Configurar Im&pressora"},
    {"ItemPrint", "&Imprimir"},
    {"ItemExit", "Sai&r"},
    {"Editar1", "&Editar"},
    {"ItemCopy", "&Copiar"},
    {"MonitorMenu", "&Monitoração"},
    {"PenasMenuItem", "&Penas"},
    {"Visualizar1", "&Visualizar"},
    {"ItemGraphic", "&Gráfico"},
    {"ItemList", "&Leituras"},
    {"ItemMergeGraphic", "&Sobrepor Gráficos"},
    {"ItemJoinGraphic", "&Juntar Gráficos"},
    {"ItemZoomRange", "&Faixa de Zoom"},
    {"ItemZoomIn", "Zoom &In"},
    {"ItemZoomOut", "Zoom &Out"},
    {"Item100percent", "100 &%"},
    {"Dispositivo1", "&Dispositivo"},
    {"ItemDeviceConfigure", "Con&figurar"},
    {"ItemDeviceUpload", "&Coletar"},
    {"ItemDeviceMonitor", "&Monitorar"},
    {"DumpOpc", "&Dump"},
    {"ItemConfiguracoes", "&Configurações"},
    {"ItemConfiguradores", "&Configuradores"},
    {"ItemPreferencias", "&Preferências"},
    {"ItemPublicacao", "Publicação &MQTT"},
    {"Janela1", "&Janela"},
    {"ItemCascade", "&Cascata"},
    {"ItemArrangeIcons", "Organ&izar Ícones"},
    {"ItemVerticalTile", "Organizar &Verticalmente"},
    {"ItemHorizontalTile", "Organizar &Horizontalmente"},
    {"ItemRestoreAll", "&Restaurar Todas as Janelas"},
    {"ItemMinimizeAll", "&Minimizar Todas as Janelas"},
    {"ItemCloseAll", "&Fechar Todas as Janelas"},
    {"Ajuda1", "Aj&uda"},
    {"ItemContents", "&Conteúdo"},
    {"ItemAbout", "&Sobre"},
    // The export tool button's pop-up menu repeats the three export items.
    {"ExpAll", "&Exportar gráfico"},
    {"ExpSel", "Exportar seleção do &gráfico"},
    {"ExpCsv", "Exportar seleção como CSV"},
    {"ExpXLS", "Exportar gráfico para &XLS"},
};

// SButtonPlayComm and SButtonStopComm have no entry in kToolHintLines, so a translation leaves
// these two hints as they are here.
constexpr BuiltInText kToolHints[] = {
    {"SpeedButtonOpen", "Abrir Arquivo"},
    {"SpeedButtonSave", "Salvar Arquivo"},
    {"SpeedButtonExport", "Exportar"},
    {"SpeedButtonImport", "Importar Arquivo"},
    {"SpeedButtonPrint", "Imprimir"},
    {"SpeedButtonCopy", "Copiar"},
    {"SpeedButtonGraphic", "Visualizar Gráfico"},
    {"SpeedButtonList", "Visualizar Dados"},
    {"SpeedButtonMerge", "Sobrepor Gráficos"},
    {"SpeedButtonJoin", "Juntar Gráficos"},
    {"SpeedButtonZoomRange", "Faixa de Zoom"},
    {"SpeedButtonZoomIn", "Zoom +"},
    {"SpeedButtonZoomOut", "Zoom -"},
    {"SpeedButton100percent", "100%"},
    {"SpeedButtonDeviceConfigure", "Configurar Dispositivos da Rede"},
    {"SpeedButtonDeviceUpload", "Coletar Aquisições"},
    {"SpeedButtonDeviceMonitor", "Monitorar"},
    {"SpeedButtonCfg", "Executa os Configuradores de Dispositivo"},
    {"SButtonPlayComm", "Iniciar Comunicação"},
    {"SButtonStopComm", "Parar Comunicação"},
    {"SpeedButtonHelp", "Ajuda"},
};

// Line numbers count from 0. Two names may share a line: 4 serves ItemExport and ExpAll, 284
// serves ItemExpXLS and ExpXLS. The built-in captions of the latter pair differ, but a translation
// makes them equal.
constexpr TranslationTarget kMenuCaptionLines[] = {
    {"Arquivo1", 0},           {"ItemOpen", 1},           {"ItemSave", 2},
    {"ItemSaveAs", 3},         {"ItemExport", 4},         {"ExpAll", 4},
    {"ItemImport", 5},         {"ItemConfigPrinter", 6},  {"ItemPrint", 7},
    {"ItemExit", 8},           {"Editar1", 9},            {"ItemCopy", 10},
    {"Visualizar1", 11},       {"ItemGraphic", 12},       {"ItemList", 13},
    {"ItemMergeGraphic", 14},  {"ItemJoinGraphic", 15},   {"ItemZoomRange", 16},
    {"ItemZoomIn", 17},        {"ItemZoomOut", 18},       {"Item100percent", 19},
    {"Dispositivo1", 20},
    // One line serves the "Configurações" menu and the device "Configurar" item alike.
    {"ItemConfiguracoes", 21}, {"ItemDeviceConfigure", 21},
    {"ItemDeviceUpload", 22},  {"ItemDeviceMonitor", 23}, {"ItemConfiguradores", 24},
    {"Janela1", 25},           {"ItemCascade", 26},       {"ItemArrangeIcons", 27},
    {"ItemVerticalTile", 28},  {"ItemHorizontalTile", 29}, {"ItemRestoreAll", 30},
    {"ItemMinimizeAll", 31},   {"ItemCloseAll", 32},      {"Ajuda1", 33},
    {"ItemContents", 34},      {"ItemAbout", 36},         {"Fechar1", 152},
    {"ItemPreferencias", 252}, {"FecharTodos1", 262},     {"ItemExpSel", 263},
    {"ExpSel", 263},           {"MonitorMenu", 276},      {"PenasMenuItem", 277},
    {"ItemExpXLS", 284},       {"ExpXLS", 284},
    {"ItemExpCsv", kMainExportCsvLine}, {"ExpCsv", kMainExportCsvLine}, {"ItemPublicacao", kMainPublishLine},
};

constexpr TranslationTarget kToolHintLines[] = {
    {"SpeedButtonOpen", 37},       {"SpeedButtonSave", 38},      {"SpeedButtonExport", 39},
    {"SpeedButtonImport", 40},     {"SpeedButtonPrint", 41},     {"SpeedButtonCopy", 42},
    {"SpeedButtonGraphic", 43},    {"SpeedButtonList", 44},      {"SpeedButtonMerge", 45},
    {"SpeedButtonJoin", 46},       {"SpeedButtonZoomRange", 47}, {"SpeedButtonZoomIn", 48},
    {"SpeedButtonZoomOut", 49},    {"SpeedButton100percent", 50}, {"SpeedButtonCfg", 51},
    {"SpeedButtonDeviceConfigure", 52}, {"SpeedButtonDeviceUpload", 53},
    {"SpeedButtonDeviceMonitor", 54},   {"SpeedButtonHelp", 55},
};

// Texts 1 to 44 follow their lines at 56 + text (text 33 excepted), the rest are scattered.
constexpr std::array<MessageLine, 53> BuildMessageLines() {
  std::array<MessageLine, 53> lines{};
  size_t n = 0;
  for (int text = 1; text <= 44; ++text) {
    if (text != 33) lines[n++] = {text, 56 + text};
  }
  constexpr MessageLine kScattered[] = {{45, 131}, {46, 212}, {47, 213}, {48, 189}, {70, 163},
                                        {71, 260}, {72, 273}, {76, 285}, {77, 286}, {88, 300}};
  for (const MessageLine& entry : kScattered) lines[n++] = entry;
  return lines;
}
// Being constexpr, the table is built by the compiler, and a write past its end is an error there
// instead of at run time.
constexpr std::array<MessageLine, 53> kMessageLines = BuildMessageLines();

// Kept apart from kMessageLines because these lines are applied without a TranslationPass, so
// their absence is not noted. A new text needs its index, its built-in wording in MainBuiltInTexts
// and a line here.
constexpr MessageLine kAddedMessageLines[] = {
    {kTextLinkLost, 307},           {kTextLinkRetrying, 308},          {kTextFilterHstLegacy, 309},
    {kTextSettingsUnreadable, 310}, {kTextSettingsDamaged, 311},       {kTextSettingsCopyKept, 312},
    {kTextSettingsNoCopy, 313},     {kTextSettingsNotRewritten, 314},  {kTextSettingsMovedAside, 315},
    {kTextSettingsNotMovedAside, 316}, {kTextSettingsEmpty, 317},      {kTextSettingsTooLarge, 318},
    {kTextNoManual, 335},           {kTextHelpNotOpened, 336},         {kTextNoLoggerToDump, 337},
    {kTextFilterCsv, 338},          {kTextCloseMonitoring, 339},       {kTextNotSavedNoData, 340},
    {kTextFilterCsvComma, 341},     {kTextHelpCaption, 342},           {kTextHelpBack, 343},
    {kTextHelpBackHint, 344},       {kTextHelpForward, 345},           {kTextHelpForwardHint, 346},
    {kTextLinkNotOpened, 347},      {kTextPublishTopics, 348},         {kTextPublishQueueHint, 349},
    {kTextPublishPasswordTitle, 350}, {kTextPublishCaTitle, 351},      {kTextPublishConnected, 352},
    {kTextPublishTopicLevels, 353}};

// The added lines that the file holds; the others keep their built-in texts, unremarked.
void ApplyAddedLines(const TranslationList& translation, MessageTable& table, int onlyIndex = -1) {
  for (const MessageLine& entry : kAddedMessageLines) {
    // A negative onlyIndex, the default, applies all the entries; otherwise just the one asked
    // for.
    if (onlyIndex >= 0 && entry.index != onlyIndex) continue;
    if (const std::string* text = translation.Line(static_cast<size_t>(entry.line))) table.Set(entry.index, *text);
  }
}

}  // namespace

// These spans view constexpr arrays of static storage, so callers may keep them for as long as the
// program runs.
std::span<const BuiltInText> MainMenuCaptions() { return kMenuCaptions; }
std::span<const BuiltInText> MainToolHints() { return kToolHints; }
std::span<const TranslationTarget> MainMenuCaptionLines() { return kMenuCaptionLines; }
std::span<const TranslationTarget> MainToolHintLines() { return kToolHintLines; }
std::span<const MessageLine> MainMessageLines() { return kMessageLines; }
std::span<const MessageLine> MainAddedMessageLines() { return kAddedMessageLines; }

// Builds the whole table anew for one text, so it depends on no window and no earlier translation,
// at the price of doing that work on each call. Without a loaded translation the built-in text is
// returned.
std::string MainWindowText(const TranslationList& translation, int index) {
  MessageTable table(MainBuiltInTexts());
  if (translation.Loaded()) {
    // This pass ends with the block and its record of missing lines with it, so a gap met here
    // gives no warning.
    TranslationPass pass(translation);
    for (const MessageLine& entry : MainMessageLines()) {
      // The matching entry is passed as a span of one, which keeps the rule for missing lines in
      // Apply alone.
      if (entry.index == index) pass.Apply(std::span(&entry, 1), table);
    }
    ApplyAddedLines(translation, table, index);
  }
  // The result is a copy, as the table dies here. An index out of range gives an empty text; a
  // negative one makes the call above apply all added lines, yet still ends empty.
  return table[index];
}

TranslationPass TranslateMainWindow(const TranslationList& translation, MessageTable& table,
                                    const TargetSetter& setCaption, const TargetSetter& setHint) {
  TranslationPass pass(translation);
  pass.Apply(MainMenuCaptionLines(), setCaption);
  pass.Apply(MainToolHintLines(), setHint);
  pass.Apply(MainMessageLines(), table);
  // Works on the translation directly and not through the pass, so the added lines leave the
  // record of missing lines as it is.
  ApplyAddedLines(translation, table);
  // The history texts belong to no window; the main window translates them for the whole program.
  pass.NoteMissing(TranslateHistoryTexts(translation));
  // So are the input files' texts, which every reader of an outside file gives.
  TranslateInputFileTexts(translation);
  return pass;
}

// Replaces %1 to %9 by the values in order: "%1 (%2)" with "a" and "b" gives "a (b)". Inserted
// values are not scanned again, so a path that contains "%2" stays as it is. Only one digit is
// read: "%10" is the first value followed by "0".
std::string FillPlaceholders(std::string_view text, std::initializer_list<std::string_view> values) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // values.size() stands for "no placeholder". In "%0" and "%%" the difference is negative and
    // the cast makes it huge, so they fail the test below and are copied as they stand, as does
    // "%3" when only two values are given. A "%" at the very end has no next character to read.
    const size_t n = i + 1 < text.size() && text[i] == '%' ? static_cast<size_t>(text[i + 1] - '1') : values.size();
    if (n < values.size()) {
      out.append(values.begin()[n]);
      // Steps over the digit; the loop's own increment steps over the "%".
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace ostrevia
