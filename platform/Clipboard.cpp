#include "platform/Clipboard.h"

#include "platform/X11Display.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <xcb/xproto.h>

namespace platform {

namespace {

// Names Qt lists beside the data types of another client's selection that are no contents of
// it: the X selection protocol's own targets, which describe the transfer, and Qt's decoded-image
// stand-in for any image type, which written back would offer every image format Qt can encode.
bool isDerivedType(const QString& type) {
    static const QStringList types{
        QStringLiteral("TARGETS"),         QStringLiteral("MULTIPLE"),
        QStringLiteral("TIMESTAMP"),       QStringLiteral("SAVE_TARGETS"),
        QStringLiteral("DELETE"),          QStringLiteral("INSERT_SELECTION"),
        QStringLiteral("INSERT_PROPERTY"), QStringLiteral("application/x-qt-image")};
    return types.contains(type);
}

} // namespace

Clipboard& Clipboard::shared() {
    static Clipboard* const instance = new Clipboard(QClipboard::Clipboard);
    return *instance;
}

Clipboard& Clipboard::primarySelection() {
    static Clipboard* const instance = new Clipboard(QClipboard::Selection);
    return *instance;
}

Clipboard::Clipboard(QClipboard::Mode mode, QObject* parent) : QObject(parent), mode_(mode) {
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this,
            [this](QClipboard::Mode changed) {
                if (changed == mode_ && !writing_) {
                    noteExternalOwner();
                }
            });
    // Atoms are the server's: the ones our own connection interns match those Qt's events carry.
    if (Display* display = sharedX11Display()) {
        selectionAtom_ = mode_ == QClipboard::Clipboard ? XInternAtom(display, "CLIPBOARD", False)
                                                        : static_cast<Atom>(XA_PRIMARY);
        targetsAtom_ = XInternAtom(display, "TARGETS", False);
        timestampAtom_ = XInternAtom(display, "TIMESTAMP", False);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

// Sees each request before Qt answers it; the signal waits for the next turn of the event loop,
// which comes after Qt has answered and sent the answer on its way.
bool Clipboard::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_SELECTION_REQUEST) {
        return false;
    }
    const auto* request = static_cast<const xcb_selection_request_event_t*>(message);
    if (request->selection != selectionAtom_) {
        return false;
    }
    const long process = x11ProcessOf(request->requestor);
    const bool forContents = request->target != targetsAtom_ && request->target != timestampAtom_;
    QMetaObject::invokeMethod(
        this, [this, process, forContents] { emit served(process, forContents); },
        Qt::QueuedConnection);
    return false;
}

unsigned long Clipboard::owner() const {
    Display* display = sharedX11Display();
    if (!display) {
        return None;
    }
    return XGetSelectionOwner(display, selectionAtom_);
}

quint64 Clipboard::changeCount() {
    // Another client's write may not have reached our event loop yet; the owner tells at once.
    if (tracking_ && owner() != ownWindow_) {
        noteExternalOwner();
    }
    return changeCount_;
}

void Clipboard::noteExternalOwner() {
    ++changeCount_;
    tracking_ = false;
}

QList<Clipboard::Item> Clipboard::items() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode_);
    if (!data) {
        return {};
    }
    Item item;
    for (const QString& type : data->formats()) {
        if (!isDerivedType(type)) {
            item.append({type, data->data(type)});
        }
    }
    return item.isEmpty() ? QList<Item>() : QList<Item>{item};
}

void Clipboard::write(const QList<Item>& items) {
    if (items.isEmpty()) {
        clear();
        return;
    }
    auto* data = new QMimeData;
    for (const Item& item : items) {
        for (const auto& [type, bytes] : item) {
            data->setData(type, bytes);
        }
    }
    writing_ = true;
    QGuiApplication::clipboard()->setMimeData(data, mode_);
    writing_ = false;
    noteOwnWrite();
}

void Clipboard::clear() {
    writing_ = true;
    QGuiApplication::clipboard()->clear(mode_);
    writing_ = false;
    noteOwnWrite();
}

void Clipboard::noteOwnWrite() {
    ++changeCount_;
    ownWindow_ = owner();
    tracking_ = true;
}

} // namespace platform
