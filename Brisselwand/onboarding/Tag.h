#pragma once

#include <QColor>
#include <QLabel>

// A small outlined label in capitals, such as RECOMMENDED beside a model's name. The text is
// upper-cased here, after the caller's lookup.
class Tag : public QLabel {
    Q_OBJECT
public:
    Tag(const QString& text, const QColor& color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
