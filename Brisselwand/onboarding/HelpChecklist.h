#pragma once

#include <QPointer>
#include <QWidget>

class AppSettings;
class ModelManager;
class PermissionsManager;

// The practice step's "Check these three": whether the microphone and typing are allowed and the
// selected model is on this computer, read live while it is open. It opens as a small window of
// its own next to its button and never takes the keyboard, so the dictation shortcut keeps
// working and text still lands in the focused field while it is open. A click anywhere else in
// the application closes it.
class HelpChecklist : public QWidget {
    Q_OBJECT
public:
    struct Sources {
        PermissionsManager& permissions;
        ModelManager& models;
        AppSettings& settings;
    };

    HelpChecklist(Sources sources, QWidget& anchor);

    // Shows it under the anchor, or above it when the anchor's window ends first.
    void popUp();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    Sources m_sources;
    QPointer<QWidget> m_anchor;
    QWidget* m_rows = nullptr;
};
