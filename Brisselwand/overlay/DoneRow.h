#pragma once

#include "overlay/NotchRow.h"

class NotchGeometry;
class OneLineText;

// Below the empty band: a checkmark and the text that was just delivered, on one line.
class DoneRow : public NotchRow {
    Q_OBJECT

public:
    DoneRow(const NotchContent::Done& done, const NotchGeometry& geometry,
            QWidget* parent = nullptr);

    void apply(const NotchContent& content) override;

    OneLineText& text() { return *m_text; }

private:
    OneLineText* m_text;
};
