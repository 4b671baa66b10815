#pragma once

#include <QString>

class QWidget;

// Shows a custom-painted text to screen readers as a static text named `text`, the way a label
// shows. Call again when the drawn text changes.
void exposeAsText(QWidget& widget, const QString& text);
