#include "platform/EventSound.h"

#include <QHash>
#include <canberra.h>

namespace platform {

namespace {

// The freedesktop theme's event ids for the system sound names the dictation plays.
QByteArray eventIdFor(const QString& name) {
    static const QHash<QString, QByteArray> ids{
        {QStringLiteral("Tink"), QByteArrayLiteral("message")},
        {QStringLiteral("Pop"), QByteArrayLiteral("complete")},
    };
    return ids.value(name);
}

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
    // Decoded from the theme's file each time: the sounds are tiny, and a server whose sample
    // cache refuses the upload would otherwise play a sound once and then never again.
    ca_context_play(context, 0, CA_PROP_EVENT_ID, eventId.constData(), CA_PROP_EVENT_DESCRIPTION,
                    name.toUtf8().constData(), CA_PROP_CANBERRA_CACHE_CONTROL, "never", nullptr);
}

} // namespace platform
