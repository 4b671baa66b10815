#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

// The small upper-case monospaced heading above a page title, optionally followed by a short
// coloured flag (a state word) after a middle dot. One line; what does not fit ends in an
// ellipsis. Texts are shown as given, only upper-cased.
class Eyebrow : public QWidget {
    Q_OBJECT
public:
    explicit Eyebrow(const QString& text, std::optional<QString> flag = std::nullopt,
                     const QColor& flagColor = {}, QWidget* parent = nullptr);

    // The heading as drawn: upper-cased by the Unicode default mapping, whatever the locale.
    QString displayText() const;
    // The flag as drawn, or empty when there is none.
    QString displayFlag() const;

    void setFlag(std::optional<QString> flag, const QColor& flagColor);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString separator() const;

    QString m_text;
    std::optional<QString> m_flag;
    QColor m_flagColor;
};
