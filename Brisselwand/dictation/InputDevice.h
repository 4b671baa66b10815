#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

// One audio device that can record.
struct InputDevice {
    quint32 id = 0; // the sound server's index of the device
    QString uid;    // the persistent name that settings store
    QString name;   // shown to the user

    // The devices with input channels, in the sound server's order; monitors of outputs are left
    // out. Empty when the list cannot be read. Built afresh on every call.
    static QList<InputDevice> all();
    // The id of the first listed device with this uid.
    static std::optional<quint32> deviceID(const QString& uid);

    friend bool operator==(const InputDevice&, const InputDevice&) = default;
};

size_t qHash(const InputDevice& device, size_t seed = 0) noexcept;
