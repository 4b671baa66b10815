/*
 * Builds the model step's rows in three statuses and a practice field holding text, all at one
 * fixed width. Each widget is named for its state so the gallery can use the name as its caption.
 */
#include "OnboardingStates.h"

#include "core/ModelDefinition.h"
#include "core/ModelStatus.h"
#include "onboarding/ModelRow.h"
#include "onboarding/PracticeField.h"

#include <QWidget>

namespace {

constexpr int listWidth = 448;

QWidget* named(QWidget* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

} // namespace

QList<QWidget*> onboardingStates() {
    // The optionals are dereferenced without a check, so both ids must be found.
    const ModelDefinition compact = *ModelDefinition::find(QStringLiteral("turbo-compact"));
    const ModelDefinition small = *ModelDefinition::find(QStringLiteral("small"));
    QList<QWidget*> states{
        named(new ModelRow(compact, true, true, ModelStatus::notDownloaded()),
              QStringLiteral("ModelRow marked, recommended, not downloaded")),
        named(new ModelRow(small, false, false, ModelStatus::ready()),
              QStringLiteral("ModelRow not marked, on this computer")),
        named(new ModelRow(small, false, false, ModelStatus::downloading({0.4, small.sizeMB})),
              QStringLiteral("ModelRow downloading in the background: its size")),
    };
    // One fixed width for every row and the field makes them read as one list.
    for (QWidget* row : states) {
        row->setFixedWidth(listWidth);
    }
    // The field is built first and then given its text, so it shows a finished dictation.
    auto* field = new PracticeField([] { return false; });
    field->setPlainText(QStringLiteral("hello world"));
    field->setFixedWidth(listWidth);
    states.append(named(field, QStringLiteral("PracticeField with a dictation")));
    return states;
}
