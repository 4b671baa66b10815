// The design-system gallery. Without arguments it opens the page in a window; with --png FILE it
// renders the page offscreen into FILE (at twice the pixel density, for sharp review).
#include "GalleryPage.h"
#include "design/Geist.h"
#include "resources/StringTable.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QImage>
#include <QTimer>
#include <cstdio>

namespace {

constexpr qreal pngScale = 2;

int writePng(GalleryPage& page, const QString& file) {
    page.show(); // lays out the children; offscreen, nothing appears
    // Texts that wrap settle their height once their width is known: let the layout go round.
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::processEvents();
        page.adjustSize();
    }
    page.freezeStates();
    QImage image(page.size() * pngScale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pngScale);
    image.fill(Qt::black);
    page.render(&image);
    if (!image.save(file, "PNG")) {
        std::fprintf(stderr, "brisselwand-gallery: cannot write %s\n", qPrintable(file));
        return 1;
    }
    return 0;
}

bool wantsPng(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--png") == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (wantsPng(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    StringTable::install(app);
    registerFonts();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Every design-system component on one page."));
    parser.addHelpOption();
    const QCommandLineOption png(QStringLiteral("png"),
                                 QStringLiteral("Render the page offscreen into <file>."),
                                 QStringLiteral("file"));
    parser.addOption(png);
    parser.process(app);

    if (const QList<Geist::Face> missing = Geist::missingFaces(); !missing.isEmpty()) {
        for (const Geist::Face face : missing) {
            std::fprintf(stderr, "brisselwand-gallery: %s falls back to another font\n",
                         qPrintable(Geist::postScriptName(face)));
        }
        return 1;
    }

    GalleryPage page;
    page.setWindowTitle(QStringLiteral("Brisselwand design gallery"));
    if (parser.isSet(png)) {
        return writePng(page, parser.value(png));
    }
    page.show();
    QTimer::singleShot(0, &page, &GalleryPage::freezeStates);
    return QApplication::exec();
}
