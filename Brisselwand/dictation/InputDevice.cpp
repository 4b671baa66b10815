/*
 * Lists the recording devices from the platform's audio sources and finds a device's index by its
 * stored uid, rescanning the sources on every lookup.
 */
#include "dictation/InputDevice.h"

#include "platform/AudioSources.h"

#include <QHashFunctions>

QList<InputDevice> InputDevice::all() {
    QList<InputDevice> devices;
    for (const platform::AudioSource& source : platform::audioSources()) {
        devices.append({source.index, source.name, source.description});
    }
    return devices;
}

std::optional<quint32> InputDevice::deviceID(const QString& uid) {
    for (const InputDevice& device : all()) {
        if (device.uid == uid) {
            return device.id;
        }
    }
    return std::nullopt;
}

// Hashes the same fields the defaulted == compares.
size_t qHash(const InputDevice& device, size_t seed) noexcept {
    return qHashMulti(seed, device.id, device.uid, device.name);
}
