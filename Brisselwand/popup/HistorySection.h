#pragma once

#include <QWidget>

class PopupView;
class QScrollArea;
class QVBoxLayout;
class SectionCaption;

// The earlier dictations: a caption with the number of all kept dictations, and a list of the
// newest hundred but the very newest (the last-dictation card shows that), as tall as its rows up
// to five, then scrolling. A click on a row copies it.
class HistorySection : public QWidget {
    Q_OBJECT
public:
    explicit HistorySection(PopupView& popup);

    QScrollArea* list() const { return list_; }

private:
    void scheduleRebuild();
    void rebuild();

    PopupView& popup_;
    SectionCaption* caption_;
    QScrollArea* list_;
    bool rebuildPending_ = false;
};
