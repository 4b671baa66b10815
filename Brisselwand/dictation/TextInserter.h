#pragma once

#include "dictation/InsertOutcome.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace platform {
class Clipboard;
}

// Puts dictated text where the keyboard focus is: the text goes on the clipboard (and on the
// primary selection for xterm and the terminals that paste that), the focused window's synthetic
// paste keys paste it, and half a second after the last paste each selection's previous contents
// come back unless somebody wrote to it meanwhile. The paste finishes from the event loop, after
// any paste still under way (see PasteQueue); what happens is decided when it is asked for. When no
// paste keys can be sent, the text stays on the clipboard instead. Main thread only.
namespace TextInserter {

// One entry per clipboard item: every readable type with its bytes.
using Snapshot = QList<QHash<QString, QByteArray>>;

InsertOutcome insert(const QString& text);

Snapshot snapshot(platform::Clipboard& clipboard);
void restore(const Snapshot& snapshot, platform::Clipboard& clipboard);

// Written with empty data beside every pasted text so clipboard managers leave it out.
const QStringList& markerTypes();

} // namespace TextInserter
