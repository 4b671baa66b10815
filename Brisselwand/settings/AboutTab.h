#pragma once

#include <QString>
#include <QWidget>

// The product in short: a small logo, the version and build, what stays private, the font
// credit and a link to the product's site.
class AboutTab : public QWidget {
    Q_OBJECT

public:
    static constexpr const char webAddress[] = "https://brisselwand.app";

    explicit AboutTab(QWidget* parent = nullptr);

    // "Version 1.2 (34)" for this build.
    static QString versionText();
    // The line for a version and build; an empty one stands for "1.0", or "1" for the build.
    static QString versionText(const QString& version, const QString& build);

    // Opens the product's site in the browser.
    static void openWebsite();
};
