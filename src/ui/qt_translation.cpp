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

bool InstallQtTranslation() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  static QTranslator* qtTexts = nullptr;
  static bool found = false;
  if (qtTexts) return found;
  // The translators live as long as the application. The one installed last is asked first: Qt's
  // catalogue, so that the program's own texts only fill its gaps.
  QCoreApplication::installTranslator(new MissingQtTexts(app));
  qtTexts = new QTranslator(app);
  found = qtTexts->load("qtbase_pt_BR", QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  if (found) QCoreApplication::installTranslator(qtTexts);
  return found;
}

}  // namespace ostrevia
