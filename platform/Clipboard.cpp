#include "platform/Clipboard.h"

#include "platform/X11Display.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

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
}

unsigned long Clipboard::owner() const {
    Display* display = sharedX11Display();
    if (!display) {
        return None;
    }
    const Atom selection = mode_ == QClipboard::Clipboard ? XInternAtom(display, "CLIPBOARD", False)
                                                          : static_cast<Atom>(XA_PRIMARY);
    return XGetSelectionOwner(display, selection);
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
