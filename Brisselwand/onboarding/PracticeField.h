#pragma once

#include <QPlainTextEdit>
#include <functional>

// The practice step's multi-line field, where a practice dictation is pasted: large text on a
// raised rounded surface whose outline brightens while the field has the keyboard. Return starts
// a new line here; it is not the page's default action.
class PracticeField : public QPlainTextEdit {
    Q_OBJECT
public:
    // `holdKeyIsMenu` tells whether the Menu key is the hold-to-talk key now: holding it then
    // dictates and must not open the field's context menu.
    explicit PracticeField(std::function<bool()> holdKeyIsMenu, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<bool()> m_holdKeyIsMenu;
};
