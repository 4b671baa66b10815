/*
 * Builds two labelled rows, model and language, each with a hairline above it. The language field
 * is built once. The model field is rebuilt whenever the choices that PopupContent::modelChoices
 * derives from the model manager change; modelChoices_ keeps the last set so an unchanged set
 * skips the rebuild. Both fields read the current value from the settings through a getter lambda
 * and write a choice back through a setter. Settings change signals make them re-read through
 * showSelection.
 */
#include "popup/PickerRows.h"

#include "core/AppSettings.h"
#include "core/ModelManager.h"
#include "design/Geist.h"
#include "design/Hairline.h"
#include "design/Palette.h"
#include "design/SelectField.h"
#include "design/SelectFieldList.h"
#include "design/StyledLabel.h"
#include "popup/PopupContent.h"
#include "popup/PopupView.h"
#include "resources/StringTable.h"
#include "shell/LanguageOptions.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int rowHeight = 44;
// Both fields get the same width bounds, so the two pickers are sized alike.
constexpr qreal fieldMinWidth = 148;
constexpr qreal fieldMaxWidth = 220;

} // namespace

PickerRows::PickerRows(PopupView& popup) : popup_(popup) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    AppSettings& settings = popup.services().settings;
    // addRow appends to this widget's layout, so the column must exist first. The rows appear in
    // call order: model, then language.
    modelRow_ = addRow(StringTable::localized("Model"));
    QHBoxLayout* languageRow = addRow(StringTable::localized("Language"));
    // The lambdas hold the settings by reference, so the popup's AppSettings must outlive the
    // field.
    languageField_ = new SelectField<QString>(
        languageOptions(), [&settings] { return settings.effectiveLanguageCode(); },
        [&settings](const QString& code) { settings.setLanguageCode(code); }, fieldMinWidth,
        fieldMaxWidth, ButtonSize::small);
    languageField_->setAccessibleName(StringTable::localized("Language"));
    languageRow->addWidget(languageField_);
    modelChoices_ = PopupContent::modelChoices(popup.services().models.statuses());
    rebuildModelField();

    connect(&settings, &AppSettings::languageCodeChanged, languageField_,
            &SelectFieldBase::showSelection);
    connect(&settings, &AppSettings::selectedModelIdChanged, this,
            [this] { modelField_->showSelection(); });
    connect(&popup.services().models, &ModelManager::statusesChanged, this,
            &PickerRows::followModelChoices);
}

QHBoxLayout* PickerRows::addRow(const QString& label) {
    layout()->addWidget(new Hairline);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(
        new StyledLabel(label, Geist::font(Geist::Face::regular, 13), Palette::textSecondary()));
    row->addStretch();
    auto* box = new QWidget;
    box->setFixedHeight(rowHeight);
    box->setLayout(row);
    layout()->addWidget(box);
    return row;
}

void PickerRows::followModelChoices() {
    auto choices = PopupContent::modelChoices(popup_.services().models.statuses());
    // Statuses can change without changing which models are ready. An equal list keeps the
    // existing field, and the open list the user may be looking at.
    if (choices == modelChoices_) {
        return;
    }
    modelChoices_ = std::move(choices);
    // The field may be handling the click that led here (a choice in its list): replace it on
    // the next pass of the event loop.
    if (!rebuildPending_) {
        // The flag folds several changes made before the queued call into one rebuild, which uses
        // modelChoices_ as it stands then.
        rebuildPending_ = true;
        QMetaObject::invokeMethod(this, &PickerRows::rebuildModelField, Qt::QueuedConnection);
    }
}

void PickerRows::rebuildModelField() {
    rebuildPending_ = false;
    AppSettings& settings = popup_.services().settings;
    auto* field = new SelectField<QString>(
        modelChoices_, [&settings] { return settings.selectedModelId(); },
        [&settings](const QString& id) { settings.setSelectedModelId(id); }, fieldMinWidth,
        fieldMaxWidth, ButtonSize::small);
    field->setAccessibleName(StringTable::localized("Model"));
    if (modelField_) {
        // replaceWidget puts the new field where the old one was in the row. The old field is
        // hidden at once but deleted later, because it may still be on the call stack.
        modelRow_->replaceWidget(modelField_, field);
        modelField_->hide();
        modelField_->deleteLater();
    } else {
        modelRow_->addWidget(field);
    }
    modelField_ = field;
}
