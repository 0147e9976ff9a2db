#pragma once
// The translation every window runs at its creation: its captions, hints and message-table entries
// from the lines of the program's translation, when it was loaded.
#include <QString>
#include <span>

#include "base/message_catalogue.h"

class QObject;
class QWidget;

namespace ostrevia {

// A window's Language from tables, for every window: captions (the text of a label, button, check
// box, menu item; the title of a group box or menu; the window's own title when the target is the
// window's name), hints (tool tip and status tip) and message-table entries, from the program's
// translation when it was loaded. A line the file lacks keeps the built-in text; a short file is
// reported once for the whole program (a log line). Targets the window does not have are skipped.
void TranslateWindow(QWidget* window, std::span<const TranslationTarget> captions,
                     std::span<const TranslationTarget> hints = {}, std::span<const MessageLine> messages = {},
                     MessageTable* table = nullptr);
// Sets the shown text of one control as TranslateWindow does; false when the kind has no text.
bool SetControlText(QObject* control, const QString& text);

}  // namespace ostrevia
