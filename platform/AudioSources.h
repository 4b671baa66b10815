#pragma once

#include <QList>
#include <QString>
#include <cstdint>

namespace platform {

// A sound server source that can record (monitors of outputs are not listed).
struct AudioSource {
    std::uint32_t index = 0;
    QString name;        // the server's persistent source name
    QString description; // the human-readable name
};

// The recording sources in the server's order; empty when the server cannot be reached.
QList<AudioSource> audioSources();

} // namespace platform
