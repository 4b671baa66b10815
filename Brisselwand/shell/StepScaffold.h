#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class PrimaryButton;
class QAbstractButton;
class WindowNotch;

// What a page puts into the layout, slot by slot.
struct StepScaffoldSlots {
    QString eyebrow;                  // the small heading above the title
    std::optional<QString> flag;      // a short state word after the heading, in amber
    QString title1;                   // first title line
    QString title2;                   // second, dimmer title line
    QString bodyText;                 // the paragraph under the title
    std::optional<QString> backTitle; // the back button's label; absent: "Back"
    std::function<void()> onBack;     // the back button's action; empty: no back button
    QList<QWidget*> notch;            // the items of the notch at the top (see WindowNotch)
    QWidget* right = nullptr;         // the right-hand panel
    QList<QWidget*> trailing;         // the right end of the bottom bar, the main button last
};

// The page layout of the install screen and the onboarding steps, for the main window's width of
// 1000: a notch hanging from the top centre; 140 below the top, between margins of 64, a left
// column 360 wide (heading, two-line title, paragraph) and, 64 further, the right-hand panel
// (448 wide); at the bottom, above a margin of 48, a hairline and a bar with the optional back
// button at the leading end and the page's buttons at the trailing end. The scaffold takes
// ownership of every widget it is given.
class StepScaffold : public QWidget {
    Q_OBJECT

public:
    static constexpr int topPadding = 140;
    static constexpr int sidePadding = 64;
    static constexpr int bottomPadding = 48;
    static constexpr int columnWidth = 360;
    static constexpr int columnGap = 64;

    explicit StepScaffold(StepScaffoldSlots content, QWidget* parent = nullptr);

    // Absent when the page has no back action.
    QAbstractButton* backButton() const { return m_back; }
    WindowNotch* notch() const { return m_notch; }
    QWidget* leftColumn() const { return m_column; }
    QWidget* rightPanel() const { return m_right; }
    QWidget* bottomBar() const { return m_bottomBar; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QAbstractButton* m_back = nullptr;
    WindowNotch* m_notch = nullptr;
    QWidget* m_column = nullptr;
    QWidget* m_right = nullptr;
    QWidget* m_bottomBar = nullptr;
};

// The main button that ends every scaffolded page and the welcome page: large, with the Return
// keycap, at least 200 wide, and the window's default button (Return presses it).
PrimaryButton* makeMainButton(const QString& title, QWidget* parent = nullptr);

// A "Later"-style skip at the bottom of a page: a plain text button 36 high.
QAbstractButton* makeSkipButton(const QString& title, QWidget* parent = nullptr);
