#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QClipboard>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

namespace platform {

// A desktop selection as items of typed data with a change count: the clipboard (CLIPBOARD), or
// the primary selection (PRIMARY) that X11 programs paste on a middle click or Shift+Insert.
// X11 holds one item with many types. The count rises with every write, ours or another
// client's; a write by another client is seen as soon as the count is read.
//
// While we hold the selection, X11 has no copy of its data: every client that pastes asks our
// event loop for it, and `served` tells of each such request once it is answered.
class Clipboard : public QObject, private QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // One item: its types (MIME types, or other type names) in order, each with its bytes.
    using Item = QList<QPair<QString, QByteArray>>;

    static Clipboard& shared();
    static Clipboard& primarySelection();

    quint64 changeCount();

    // The items the clipboard holds now; types whose data cannot be read are left out.
    QList<Item> items() const;
    // Replaces the contents. X11 keeps one item: the types of several items are merged.
    void write(const QList<Item>& items);
    void clear();

signals:
    // Our event loop answered a client's request for what we hold: for the contents in one of
    // their types, or (`forContents` false) for the list of types or the time we took the
    // selection. `process` is the one that asked (see x11ProcessOf).
    void served(long process, bool forContents);

private:
    explicit Clipboard(QClipboard::Mode mode, QObject* parent = nullptr);
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    unsigned long owner() const;
    void noteOwnWrite();
    void noteExternalOwner();

    const QClipboard::Mode mode_;
    // The atoms that name the selection and the targets that ask for no contents; 0 without an X
    // display.
    unsigned long selectionAtom_ = 0;
    unsigned long targetsAtom_ = 0;
    unsigned long timestampAtom_ = 0;

    quint64 changeCount_ = 0;
    // After our own write: the selection owner it left (none after a clear). Any other owner
    // means another client wrote since.
    bool tracking_ = false;
    unsigned long ownWindow_ = 0;
    bool writing_ = false;
};

} // namespace platform
