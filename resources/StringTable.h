#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

// The application's default string table: every user-visible text is looked up with its English
// wording as the key, and the Linux table replaces only the texts that name macOS things.
namespace StringTable {

// Loads the bundled table into the application; call once after the application object exists.
void install(QCoreApplication& app);

// The display text for an English key (the key itself when the table has no entry).
QString localized(const char* english);
// The same for a text about `count` things: the table may give a form for each grammatical
// number (English: one for 1, another for every other count).
QString localized(const char* english, int count);

// The same for a key that needs a different wording in one place than in others: the table's
// entry for the key with this disambiguation (the key itself when there is none).
QString localized(const char* english, const char* disambiguation);

// The display text for an English key with "%@" placeholders, each filled in order with the next
// argument (arguments are inserted as they are, never searched for placeholders themselves).
QString format(const char* english, const QStringList& arguments);
// The same for a text about `count` things (see localized(english, count)).
QString format(const char* english, int count, const QStringList& arguments);

} // namespace StringTable
