/*
 * Registers the bundled font files and builds fonts for the five faces from a fixed table of
 * family, weight and PostScript name. To check that a face really loaded, it reads the PostScript
 * name from the OpenType name table of the file Qt resolves and compares it with the name the
 * table expects.
 */
#include "design/Geist.h"

#include <QDir>
#include <QFontDatabase>
#include <QRawFont>

namespace {

constexpr auto fontResourceFolder = ":/fonts";

struct FaceEntry {
    const char* postScriptName;
    const char* family;
    QFont::Weight weight;
};

FaceEntry entry(Geist::Face face) {
    switch (face) {
    case Geist::Face::light:
        return {"Geist-Light", "Geist", QFont::Light};
    case Geist::Face::regular:
        return {"Geist-Regular", "Geist", QFont::Normal};
    case Geist::Face::medium:
        return {"Geist-Medium", "Geist", QFont::Medium};
    case Geist::Face::semiBold:
        return {"Geist-SemiBold", "Geist", QFont::DemiBold};
    case Geist::Face::monoRegular:
        return {"GeistMono-Regular", "Geist Mono", QFont::Normal};
    }
    // Every enumerator returns above, so control reaches here only with a value outside the enum.
    Q_UNREACHABLE();
}

// Indexed reads rather than qFromBigEndian on constData(): through that pointer g++ mistakes an
// empty array's one-byte placeholder for the buffer and reports out-of-bounds reads.
quint16 readU16(const QByteArray& data, qsizetype offset) {
    return quint16(quint8(data.at(offset)) << 8 | quint8(data.at(offset + 1)));
}

// Reads the PostScript name (name id 6) from an OpenType "name" table.
QString postScriptNameFromNameTable(const QByteArray& table) {
    constexpr qsizetype headerSize = 6;
    constexpr qsizetype recordSize = 12;
    constexpr quint16 postScriptNameId = 6;
    if (table.size() < headerSize) {
        return {};
    }
    // The header holds a format, the record count and the offset of the string storage, each a
    // big-endian 16-bit value.
    const quint16 count = readU16(table, 2);
    const quint16 storageOffset = readU16(table, 4);
    for (quint16 i = 0; i < count; ++i) {
        // Records follow the header back to back: record 2 starts at 6 + 2 × 12 = 30, with
        // platform at +0, name id at +6, length at +8 and string offset at +10.
        const qsizetype record = headerSize + i * recordSize;
        if (record + recordSize > table.size()) {
            return {};
        }
        if (readU16(table, record + 6) != postScriptNameId) {
            continue;
        }
        const quint16 platform = readU16(table, record);
        const qsizetype length = readU16(table, record + 8);
        const qsizetype start = storageOffset + readU16(table, record + 10);
        if (start + length > table.size()) {
            continue;
        }
        const QByteArray bytes = table.mid(start, length);
        if (platform == 1) { // Macintosh: single-byte Roman, ASCII for PostScript names
            return QString::fromLatin1(bytes);
        }
        QString name; // Unicode and Windows platforms: UTF-16 big-endian
        // An odd trailing byte is dropped rather than read past the end.
        for (qsizetype at = 0; at + 1 < bytes.size(); at += 2) {
            name.append(QChar(readU16(bytes, at)));
        }
        return name;
    }
    return {};
}

} // namespace

void registerFonts() {
    const QDir folder(fontResourceFolder);
    for (const QString& file : folder.entryList({QStringLiteral("*.ttf")}, QDir::Files)) {
        QFontDatabase::addApplicationFont(folder.filePath(file));
    }
}

QString Geist::postScriptName(Face face) {
    return QString::fromLatin1(entry(face).postScriptName);
}

QFont Geist::font(Face face, qreal pixelSize, qreal letterSpacing) {
    const FaceEntry faceEntry = entry(face);
    QFont font(QString::fromLatin1(faceEntry.family));
    font.setWeight(faceEntry.weight);
    // Example: 12.4 becomes 12, and any size below 0.5 becomes 1 rather than 0 or less.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    // Spacing 0 leaves the font's default spacing untouched.
    if (letterSpacing != 0) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    }
    return font;
}

QString Geist::resolvedPostScriptName(const QFont& font) {
    const QRawFont raw = QRawFont::fromFont(font);
    return raw.isValid() ? postScriptNameFromNameTable(raw.fontTable("name")) : QString();
}

QList<Geist::Face> Geist::missingFaces() {
    QList<Face> missing;
    for (const Face face : allFaces) {
        // A face counts as missing when the name read back is empty or differs, for example when
        // Qt has fallen back to another family.
        if (resolvedPostScriptName(font(face, 13)) != postScriptName(face)) {
            missing.append(face);
        }
    }
    return missing;
}
