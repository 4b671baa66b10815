/*
 * Lists the sound server's recording sources by requesting its source list over a connection that
 * lasts only for this call. The callback runs once for each source and once more at the end of the
 * list, and that last call wakes the waiting caller. A failure or an expired deadline yields an
 * empty list.
 */
#include "platform/AudioSources.h"

#include "platform/PulseConnection.h"

#include <pulse/introspect.h>

namespace platform {

namespace {

struct Listing {
    PulseConnection* connection;
    QList<AudioSource> sources;
};

void addSource(pa_context*, const pa_source_info* info, int eol, void* userdata) {
    auto* listing = static_cast<Listing*>(userdata);
    // Marks the end of the list or a failed request, and signals the connection so that await
    // returns.
    if (eol != 0 || !info) {
        listing->connection->signal();
        return;
    }
    // Leaves out output monitors, sources without channels and sources without a name.
    if (info->monitor_of_sink != PA_INVALID_INDEX || info->sample_spec.channels == 0 ||
        !info->name) {
        return;
    }
    const char* description = info->description ? info->description : info->name;
    listing->sources.append(
        {info->index, QString::fromUtf8(info->name), QString::fromUtf8(description)});
}

} // namespace

QList<AudioSource> audioSources() {
    try {
        const PulseConnection::Deadline deadline = PulseConnection::deadlineFromNow();
        PulseConnection connection("Brisselwand device list", deadline);
        Listing listing{&connection, {}};
        PulseConnection::Lock lock(connection);
        if (!connection.await(
                lock, pa_context_get_source_info_list(connection.context(), addSource, &listing),
                deadline)) {
            return {};
        }
        return listing.sources;
    } catch (const std::runtime_error&) {
        return {};
    }
}

} // namespace platform
