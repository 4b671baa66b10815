#pragma once

#include <QList>
#include <QString>
#include <optional>

// The key held to talk. Stored in the preferences as its case name.
enum class HoldKey { rightOption, rightCommand, function, off };

// Every case, in order.
const QList<HoldKey>& allHoldKeys();
// The stored form: the case name.
QString holdKeyRawValue(HoldKey key);
// The case whose stored form equals `raw` exactly (case-sensitive); nothing for any other text.
std::optional<HoldKey> holdKeyFromRawValue(const QString& raw);
// The localized display label.
QString holdKeyLabel(HoldKey key);
