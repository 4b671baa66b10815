/*
 * Builds the recording row: a glowing red dot and the elapsed time on the left, an expanding gap
 * at least as wide as the notch, and level bars on the right that follow the model's level signal.
 * A left press followed by a left release inside the row calls the tap callback. An accessibility
 * factory, installed once per process, presents the row as a single button whose press action
 * calls the same tap.
 */
#include "overlay/RecordingRow.h"

#include "design/Palette.h"
#include "design/StatusDot.h"
#include "overlay/ElapsedText.h"
#include "overlay/LevelBars.h"
#include "overlay/NotchModel.h"
#include "overlay/RowInsets.h"
#include "resources/StringTable.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <cmath>

namespace {

constexpr qreal dotSize = 8;
constexpr int dotToTime = 8;
constexpr qreal glowBlurRadius = 4;

// For assistive technology the row is one button with its own label and no children; pressing
// it stops the recording, as a click does.
class RecordingRowAccessible final : public QAccessibleWidget {
public:
    explicit RecordingRowAccessible(RecordingRow* row)
        : QAccessibleWidget(row, QAccessible::Button)
        , m_row(row) {}

    QStringList actionNames() const override { return {pressAction()}; }
    // The row is held through a QPointer, so a press that arrives after the row is destroyed does
    // nothing.
    void doAction(const QString& action) override {
        if (action == pressAction() && m_row) {
            m_row->tap();
        }
    }

    // Reporting no children hides the dot, the time and the bars from assistive tools.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            return StringTable::localized("Recording. Click to stop.");
        }
        return QAccessibleWidget::text(kind);
    }

private:
    QPointer<RecordingRow> m_row;
};

// Returning null for anything other than a RecordingRow widget leaves every other object to Qt's
// default interfaces.
QAccessibleInterface* recordingRowAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("RecordingRow") && object && object->isWidgetType()) {
        return new RecordingRowAccessible(static_cast<RecordingRow*>(object));
    }
    return nullptr;
}

QWidget* glowingDot(QWidget* parent) {
    auto* dot = new StatusDot(Palette::red(), true, dotSize, parent);
    dot->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A shadow with zero offset in 70% opaque red shows as a halo around the dot.
    auto* glow = new QGraphicsDropShadowEffect(dot);
    QColor color = Palette::red();
    color.setAlphaF(0.7f);
    glow->setColor(color);
    glow->setBlurRadius(glowBlurRadius);
    glow->setOffset(0, 0);
    dot->setGraphicsEffect(glow);
    return dot;
}

} // namespace

RecordingRow::RecordingRow(const NotchContent::Recording& recording, NotchModel& model,
                           OverlayClock& clock, std::function<void()> onTap, QWidget* parent)
    : NotchRow(parent)
    , m_onTap(std::move(onTap))
    , m_elapsed(new ElapsedText(recording.start, false, this, clock))
    , m_bars(new LevelBars({LevelBars::standardWeights.begin(), LevelBars::standardWeights.end()},
                           this, clock)) {
    // The function-local static runs the installation only on the first construction, so the
    // factory is added once no matter how many rows are made.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(recordingRowAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setAccessibleName(StringTable::localized("Recording. Click to stop."));

    const NotchGeometry& geometry = model.geometry();
    const int inset = bandRowInset(geometry);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(inset, 0, inset, 0);
    layout->setSpacing(bandRowSpacing);

    auto* dotAndTime = new QHBoxLayout;
    dotAndTime->setSpacing(dotToTime);
    dotAndTime->addWidget(glowingDot(this), 0, Qt::AlignVCenter);
    dotAndTime->addWidget(m_elapsed, 0, Qt::AlignVCenter);
    layout->addLayout(dotAndTime);
    // The expanding spacer keeps the dot and the time left of the notch and the bars right of it.
    layout->addSpacerItem(new QSpacerItem(static_cast<int>(std::ceil(geometry.notchWidth)), 0,
                                          QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(m_bars, 0, Qt::AlignVCenter);

    // Starts from the model's current level instead of waiting for the next change.
    m_bars->setLevel(model.level());
    connect(&model, &NotchModel::levelChanged, m_bars,
            [this, &model] { m_bars->setLevel(model.level()); });
}

void RecordingRow::apply(const NotchContent& content) {
    // Only recording content updates the start time; any other case leaves the row unchanged.
    if (const auto* recording = content.as<NotchContent::Recording>()) {
        m_elapsed->setStart(recording->start);
    }
}

void RecordingRow::mousePressEvent(QMouseEvent* event) {
    // A press with another button clears the flag, so only a left press followed by a left release
    // counts as a click.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void RecordingRow::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the row cancels the click, for example when the pointer is dragged off
    // before letting go.
    const bool clicked = m_pressed && event->button() == Qt::LeftButton &&
                         rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (clicked) {
        tap();
    }
}

void RecordingRow::tap() {
    if (m_onTap) {
        m_onTap();
    }
}

void RecordingRow::mouseDoubleClickEvent(QMouseEvent* event) {
    // Clearing the flag here means the release that ends a double click does not tap.
    m_pressed = false;
    event->accept();
}
