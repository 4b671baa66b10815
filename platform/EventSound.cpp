#include "platform/EventSound.h"

#include "platform/AudioFile.h"

#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <canberra.h>
#include <memory>
#include <sndfile.h>
#include <stdexcept>
#include <vector>

namespace platform {

namespace {

// When a sound starts while the sound server's output is idle, its first part is lost: on the
// output's monitor (what the dictation's own recorder hears), about one capture fragment of it,
// some 0.1 s, and more when the capture runs with a longer latency. "Tink" is a click whose sound
// lies almost wholly in its first 20 ms, so it vanished whenever it came first, which is when a
// recording starts; "Pop" only lost its onset. Each sound therefore plays after this much silence.
constexpr double leadInSeconds = 0.15;
constexpr int leadInRate = 44100;

// The freedesktop theme's event ids for the system sound names the dictation plays.
QByteArray eventIdFor(const QString& name) {
    static const QHash<QString, QByteArray> ids{
        {QStringLiteral("Tink"), QByteArrayLiteral("message")},
        {QStringLiteral("Pop"), QByteArrayLiteral("complete")},
    };
    return ids.value(name);
}

// The theme's file for the event, found the way the sound theme layout places it.
QString themeFile(const QByteArray& eventId) {
    for (const char* extension : {".oga", ".ogg", ".wav"}) {
        const QString path = QStandardPaths::locate(
            QStandardPaths::GenericDataLocation,
            QStringLiteral("sounds/freedesktop/stereo/%1%2")
                .arg(QString::fromLatin1(eventId), QLatin1String(extension)));
        if (!path.isEmpty()) {
            return path;
        }
    }
    return {};
}

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

void writeWave(const QString& path, const std::vector<float>& samples) {
    SF_INFO info{};
    info.samplerate = leadInRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    const QByteArray encoded = QFile::encodeName(path);
    const std::unique_ptr<SNDFILE, SndfileCloser> file(
        sf_open(encoded.constData(), SFM_WRITE, &info));
    if (!file ||
        sf_writef_float(file.get(), samples.data(), static_cast<sf_count_t>(samples.size())) !=
            static_cast<sf_count_t>(samples.size())) {
        throw AudioFileError(sf_strerror(file.get()));
    }
}

// The theme's sounds with their lead-in, written once per process into a folder that goes
// with it.
class LeadInSounds {
public:
    // The file to play for the event, or an empty string when the theme has no such sound or
    // it cannot be prepared.
    QString fileFor(const QByteArray& eventId) {
        if (!files_.contains(eventId)) {
            files_.insert(eventId, prepare(eventId));
        }
        return files_.value(eventId);
    }

private:
    QString prepare(const QByteArray& eventId) const {
        const QString source = themeFile(eventId);
        if (source.isEmpty() || !folder_.isValid()) {
            return {};
        }
        try {
            const std::vector<float> sound = readAudioFile(source, leadInRate);
            std::vector<float> led(static_cast<size_t>(leadInSeconds * leadInRate), 0.0f);
            led.insert(led.end(), sound.begin(), sound.end());
            const QString path = folder_.filePath(QString::fromLatin1(eventId + ".wav"));
            writeWave(path, led);
            return path;
        } catch (const std::runtime_error&) {
            return {};
        }
    }

    QTemporaryDir folder_;
    QHash<QByteArray, QString> files_;
};

// One context for the process: opening the sound server per sound would delay every sound.
ca_context* sharedContext() {
    static ca_context* context = [] {
        ca_context* made = nullptr;
        if (ca_context_create(&made) != CA_SUCCESS) {
            return static_cast<ca_context*>(nullptr);
        }
        ca_context_change_props(made, CA_PROP_APPLICATION_NAME, "Brisselwand",
                                CA_PROP_APPLICATION_ID, "brisselwand", nullptr);
        return made;
    }();
    return context;
}

} // namespace

void playSystemSound(const QString& name) {
    const QByteArray eventId = eventIdFor(name);
    ca_context* context = eventId.isEmpty() ? nullptr : sharedContext();
    if (!context) {
        return;
    }
    static LeadInSounds sounds;
    const QByteArray file = QFile::encodeName(sounds.fileFor(eventId));
    const QByteArray description = name.toUtf8();
    // Decoded from the file each time: the sounds are tiny, and a server whose sample cache
    // refuses the upload would otherwise play a sound once and then never again. Without a
    // prepared file the theme's own sound still plays, only without its lead-in.
    if (file.isEmpty()) {
        ca_context_play(context, 0, CA_PROP_EVENT_ID, eventId.constData(),
                        CA_PROP_EVENT_DESCRIPTION, description.constData(),
                        CA_PROP_CANBERRA_CACHE_CONTROL, "never", nullptr);
    } else {
        ca_context_play(context, 0, CA_PROP_MEDIA_FILENAME, file.constData(),
                        CA_PROP_EVENT_DESCRIPTION, description.constData(),
                        CA_PROP_CANBERRA_CACHE_CONTROL, "never", nullptr);
    }
}

} // namespace platform
