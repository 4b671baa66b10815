#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <array>

// Registers every font file bundled with the application (the ".ttf" resources) for this
// process. Call once at start-up, before any window is built. A file that fails to register is
// skipped; the others are still registered.
void registerFonts();

// The application's font family. Views pick one of its five faces and a size in
// device-independent pixels. Qt falls back to another family without a word when a face is
// missing, so the faces are checked by the PostScript name of the file Qt actually picks.
class Geist {
public:
    enum class Face { light, regular, medium, semiBold, monoRegular };
    static constexpr std::array allFaces{Face::light, Face::regular, Face::medium, Face::semiBold,
                                         Face::monoRegular};

    Geist() = delete;

    // "Geist-Light", "Geist-Regular", "Geist-Medium", "Geist-SemiBold" or "GeistMono-Regular".
    static QString postScriptName(Face face);

    // The face at pixelSize (Qt sizes fonts in whole pixels, so it is rounded) with
    // letterSpacing pixels added after every character. Glyphs the face lacks (such as the
    // modifier-key symbols) come from the system's fallback fonts.
    static QFont font(Face face, qreal pixelSize, qreal letterSpacing = 0);

    // The PostScript name of the font file Qt draws font with; empty when it cannot be read.
    static QString resolvedPostScriptName(const QFont& font);

    // The faces that do not resolve to their own file, in the order of allFaces: empty once
    // registerFonts has registered the bundled files.
    static QList<Face> missingFaces();
};
