#pragma once

#include "core/ModelManager.h"
#include "support/SpokenPhrase.h"

#include <QDir>
#include <QFile>

namespace testsupport {

// Puts a phrase model (see phraseModel) into the model store where a finished download of the
// catalogue model `id` leaves its file, and has the manager look again; false when it could not
// be written.
inline bool installPhraseModel(ModelManager& models, const QString& id, const QString& phrase) {
    const std::optional<ModelDefinition> model = ModelDefinition::find(id);
    if (!model || !QDir().mkpath(models.variantFolder(*model))) {
        return false;
    }
    QFile file(models.variantFolder(*model) + u'/' + ModelManager::modelFileName(*model));
    if (!file.open(QIODevice::WriteOnly) || file.write(phraseModel(phrase)) <= 0) {
        return false;
    }
    file.close();
    models.refreshStatuses();
    return true;
}

} // namespace testsupport
