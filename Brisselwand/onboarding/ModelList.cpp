/*
 * Builds the model step's list as one widget: a ModelRow for each catalogue model, stacked with no
 * spacing, each row's picked signal wired straight to the caller's callback, then a hairline and a
 * free-space label. The free-space label can also be built on its own. The model step's no-space
 * panel does that with the free figure taken from the download failure, not from the manager.
 */
#include "onboarding/ModelList.h"

#include "core/ModelManager.h"
#include "design/Geist.h"
#include "design/Hairline.h"
#include "design/Palette.h"
#include "onboarding/ModelRow.h"
#include "onboarding/StepText.h"
#include "platform/SystemResources.h"
#include "resources/StringTable.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int freeSpaceTopPadding = 16;

} // namespace

ModelList::ModelList(const QString& picked, ModelManager& models,
                     std::function<void(QString)> onPick, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Read once, so every row is compared with the same recommended id. A row is marked only when
    // its id equals `picked` exactly, so an id outside the catalogue marks none.
    const QString recommended = ModelDefinition::recommended().id;
    for (const ModelDefinition& model : ModelDefinition::all()) {
        auto* row = new ModelRow(model, model.id == picked, model.id == recommended,
                                 models.status(model.id), this);
        // The list keeps nothing: each row hands its own id to the copied callback.
        connect(row, &ModelRow::picked, this, onPick);
        column->addWidget(row);
    }
    column->addWidget(new Hairline(this));
    // The free figure is read once here; the label is not refreshed when the disk changes.
    column->addWidget(freeSpaceLine(models.freeSpaceMB(), models));
}

QLabel* ModelList::freeSpaceLine(double freeMB, const ModelManager& models) {
    QLabel* line =
        styledText(StringTable::format("%@ free on %@", {sizeText(freeMB), volumeName(models)}),
                   Geist::font(Geist::Face::regular, 13), Palette::textSecondary());
    line->setContentsMargins(0, freeSpaceTopPadding, 0, 0);
    return line;
}

QString ModelList::volumeName(const ModelManager& models) {
    // Uses the localized default name when the platform gives no name for the store's location.
    return platform::volumeName(models.baseURL()).value_or(StringTable::localized("Macintosh HD"));
}
