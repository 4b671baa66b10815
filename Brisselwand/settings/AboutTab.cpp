/*
 * Lays out the About tab as a column: a drawn logo beside the version line, a two-row list of
 * privacy and font notes, and a link button that opens the product's site through openSettings.
 * versionText has two forms. One reads the build information; the other takes explicit strings and
 * can be checked on its own. Both versionText forms and openWebsite are static, so they work
 * without a tab instance.
 */
#include "settings/AboutTab.h"

#include "BuildInfo.h"
#include "core/SystemSettings.h"
#include "design/AccessibilityHidden.h"
#include "design/Geist.h"
#include "design/ListRow.h"
#include "design/Palette.h"
#include "design/RowList.h"
#include "design/StyledLabel.h"
#include "design/TextButton.h"
#include "overlay/NotchShape.h"
#include "resources/StringTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <array>

namespace {

constexpr int partSpacing = 32;
constexpr int logoSpacing = 24;
constexpr qreal versionSize = 13;
constexpr qreal infoRowHeight = 52;
constexpr qreal linkHeight = 28;

// A miniature of the overlay: a few level bars in a black notch.
class Logo : public QWidget {
public:
    // Six bar heights in pixels, each centred vertically inside the 28-pixel-high frame.
    static constexpr std::array<qreal, 6> barHeights{4, 9, 14, 7, 11, 5};
    static constexpr QSizeF frame{96, 28};
    static constexpr qreal barWidth = 2;
    static constexpr qreal barSpacing = 2;

    Logo() {
        setFixedSize(frame.toSize());
        // The logo is decoration; the version text beside it carries the information.
        hideFromAccessibility(*this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(NotchShape{0, 14}.path(QRectF(QPointF(0, 0), frame)), Qt::black);
        // Total width of the bars and gaps: 6 × 2 + 5 × 2 = 22. The first bar therefore starts at
        // (96 − 22) / 2 = 37, which centres the row horizontally.
        const qreal total = barHeights.size() * barWidth + (barHeights.size() - 1) * barSpacing;
        qreal x = (frame.width() - total) / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::text());
        for (const qreal height : barHeights) {
            // Each bar is centred vertically: a 14-pixel bar starts at (28 − 14) / 2 = 7. A corner
            // radius of half the bar width rounds both ends fully.
            painter.drawRoundedRect(QRectF(x, (frame.height() - height) / 2, barWidth, height),
                                    barWidth / 2, barWidth / 2);
            x += barWidth + barSpacing;
        }
    }
};

} // namespace

AboutTab::AboutTab(QWidget* parent) : QWidget(parent) {
    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(partSpacing);

    auto* identity = new QHBoxLayout;
    identity->setSpacing(logoSpacing);
    identity->addWidget(new Logo, 0, Qt::AlignVCenter);
    identity->addWidget(new StyledLabel(versionText(),
                                        Geist::font(Geist::Face::monoRegular, versionSize),
                                        Palette::textSecondary(), this),
                        0, Qt::AlignVCenter);
    // The trailing stretch keeps the logo and the version at the leading edge.
    identity->addStretch(1);
    body->addLayout(identity);

    body->addWidget(new RowList(
        {
            new ListRow(std::nullopt, StringTable::localized("Privacy"),
                        StringTable::localized(
                            "No account, no analytics. Audio and text stay on this Mac."),
                        infoRowHeight),
            new ListRow(
                std::nullopt, StringTable::localized("Fonts"),
                StringTable::localized("Geist and Geist Mono by Vercel, SIL Open Font License 1.1"),
                infoRowHeight),
        },
        this));

    auto* link =
        new TextButton(StringTable::localized("brisselwand.app"), {false, linkHeight}, this);
    connect(link, &QAbstractButton::clicked, this, &AboutTab::openWebsite);
    body->addWidget(link, 0, Qt::AlignLeft);
    // The final stretch keeps all parts at the top when the tab is taller than its content.
    body->addStretch(1);
}

QString AboutTab::versionText() {
    return versionText(QString::fromUtf8(BuildInfo::shortVersion),
                       QString::fromUtf8(BuildInfo::buildNumber));
}

QString AboutTab::versionText(const QString& version, const QString& build) {
    // The two values fill the placeholders in order. Empty inputs fall back to fixed values: an
    // empty version and an empty build give "Version 1.0 (1)".
    return StringTable::format("Version %@ (%@)",
                               {version.isEmpty() ? QStringLiteral("1.0") : version,
                                build.isEmpty() ? QStringLiteral("1") : build});
}

void AboutTab::openWebsite() {
    // The site address goes through the same opener as the system-settings links.
    openSettings(QString::fromLatin1(webAddress));
}
