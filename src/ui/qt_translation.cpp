#include "ui/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstring>

namespace ostrevia {
namespace {

// Texts Qt asks for that its Portuguese catalogue (as shipped with Qt 6.4) does not hold: the file
// dialog's kind of a folder, a drive and a file the MIME database cannot name.
struct MissingText {
  const char* Context;
  const char* Source;
  const char* Portuguese;
};
constexpr MissingText kMissingTexts[] = {
    {"QAbstractFileIconProvider", "Folder", "Pasta"},
    {"QAbstractFileIconProvider", "File Folder", "Pasta de arquivos"},
    {"QAbstractFileIconProvider", "Drive", "Unidade"},
    {"QAbstractFileIconProvider", "Unknown", "Desconhecido"},
    {"QAbstractFileIconProvider", "%1 File", "Arquivo %1"},
};

class MissingQtTexts : public QTranslator {
 public:
  using QTranslator::QTranslator;
  QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                    int /*n*/) const override {
    if (!context || !source) return {};
    for (const MissingText& text : kMissingTexts) {
      if (std::strcmp(text.Context, context) == 0 && std::strcmp(text.Source, source) == 0)
        return QString::fromUtf8(text.Portuguese);
    }
    return {};
  }
  bool isEmpty() const override { return false; }
};

}  // namespace

namespace {
// The translators installed, owned by the application; none before InstallQtTranslation.
MissingQtTexts* fillIns = nullptr;
QTranslator* qtTexts = nullptr;
bool qtTextsFound = false;
}  // namespace

bool InstallQtTranslation() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  if (qtTexts) return qtTextsFound;
  // The translators live as long as the application. The one installed last is asked first: Qt's
  // catalogue, so that the program's own texts only fill its gaps.
  fillIns = new MissingQtTexts(app);
  QCoreApplication::installTranslator(fillIns);
  qtTexts = new QTranslator(app);
  qtTextsFound = qtTexts->load("qtbase_pt_BR", QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  if (qtTextsFound) QCoreApplication::installTranslator(qtTexts);
  return qtTextsFound;
}

void RemoveQtTranslation() {
  if (!qtTexts) return;
  QCoreApplication::removeTranslator(qtTexts);
  QCoreApplication::removeTranslator(fillIns);
  delete qtTexts;
  delete fillIns;
  qtTexts = nullptr;
  fillIns = nullptr;
  qtTextsFound = false;
}

}  // namespace ostrevia
