/*
 * Builds one Keycap per given label in a margin-free horizontal layout, each vertically centred,
 * and fixes the row at the size they need.
 */
#include "design/KeycapRow.h"

#include "design/Keycap.h"

#include <QHBoxLayout>

namespace {

constexpr int keySpacing = 4;

}

KeycapRow::KeycapRow(const QStringList& keys, QWidget* parent) : QWidget(parent), m_keys(keys) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(keySpacing);
    for (const QString& key : keys) {
        row->addWidget(new Keycap(key, this), 0, Qt::AlignVCenter);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}
