#pragma once

#include "design/StyledLabel.h"

#include <QString>

// A plain text wrapped to the width it is given and kept to at most a number of lines: the last
// line shown ends in an ellipsis when the text goes on. Its height follows the lines it shows;
// with no limit it shows the whole text. Only the start its lines can show is laid out, so a huge
// text costs no more than a short one. Screen readers get the whole text, and the caller may
// make it selectable (QLabel's text interaction flags), which selects the lines as shown.
class ClampedText : public StyledLabel {
    Q_OBJECT
public:
    static constexpr int unlimited = 0;

    ClampedText(const QString& text, const QFont& font, const QColor& color, int maxLines,
                QWidget* parent = nullptr);

    // The whole text; QLabel::text() holds the lines as shown.
    const QString& fullText() const { return m_text; }
    void setFullText(const QString& text);
    int maxLines() const { return m_maxLines; }

    // The lines of the text at width, cut to the limit.
    QStringList linesForWidth(int width) const;

    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    // Asks for no width of its own (it takes what the layout offers); the height the current
    // width needs, asked again after every change of width.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayOut();

    QString m_text;
    int m_maxLines;
};
