#pragma once

#include <QWidget>

class ClampedText;
class PopupView;
class SecondaryButton;
class SectionCaption;
class StyledLabel;

// The last delivered dictation: its time, up to four lines of its text (selectable), a Copy
// button that reads "Copied" for a moment after a copy, and a note while text cannot be pasted
// that it is already on the clipboard.
class LastDictationCard : public QWidget {
    Q_OBJECT
public:
    explicit LastDictationCard(PopupView& popup);

    ClampedText* text() const { return text_; }
    SecondaryButton* copyButton() const { return copy_; }
    StyledLabel* clipboardNote() const { return note_; }

private:
    void refresh();
    void refreshCopied();
    void refreshNote();

    PopupView& popup_;
    SectionCaption* caption_;
    ClampedText* text_;
    SecondaryButton* copy_;
    StyledLabel* note_;
};
