#pragma once

#include "core/ModelDefinition.h"
#include "core/ModelStatus.h"

#include <QAbstractButton>

class QLabel;

// One model of the model step's list, the whole row a click target: the selection mark, the
// name (with a RECOMMENDED tag on the machine's recommended model), the one-line description,
// and at the end "on this computer" for a model that is ready or else its download size.
// Screen readers meet it as a radio button named after the model, checked when marked; clicking
// or toggling it reports `picked`.
class ModelRow : public QAbstractButton {
    Q_OBJECT
public:
    ModelRow(const ModelDefinition& model, bool marked, bool recommended, const ModelStatus& status,
             QWidget* parent = nullptr);

    const QString& modelId() const { return m_modelId; }
    // The text at the row's end.
    QString stateText() const;

    QSize sizeHint() const override;

signals:
    void picked(const QString& id);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_modelId;
    QLabel* m_state = nullptr;
};
