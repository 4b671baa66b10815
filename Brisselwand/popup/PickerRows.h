#pragma once

#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

class PopupView;
class QHBoxLayout;
class SelectFieldBase;

// The model and language pickers, one row each. The model picker offers the models that are
// ready (the whole catalogue while none is) and follows that set as it changes.
class PickerRows : public QWidget {
    Q_OBJECT
public:
    explicit PickerRows(PopupView& popup);

    SelectFieldBase* modelField() const { return modelField_; }
    SelectFieldBase* languageField() const { return languageField_; }

private:
    // A hairline, then the label and the field in a row.
    QHBoxLayout* addRow(const QString& label);
    void rebuildModelField();
    void followModelChoices();

    PopupView& popup_;
    QHBoxLayout* modelRow_;
    SelectFieldBase* modelField_ = nullptr;
    SelectFieldBase* languageField_ = nullptr;
    std::vector<std::pair<QString, QString>> modelChoices_;
    bool rebuildPending_ = false;
};
