#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class ModelManager;
class QLabel;

// The model step's list: every catalogue model as a row, in catalogue order, the row of `picked`
// marked, closed by a hairline and followed by the free-space line. A click on a row only reports
// the model's id through `onPick`; nothing is stored.
class ModelList : public QWidget {
    Q_OBJECT
public:
    ModelList(const QString& picked, ModelManager& models, std::function<void(QString)> onPick,
              QWidget* parent = nullptr);

    // "<size> free on <volume>" for the volume that holds the model store, where the free space
    // is measured.
    static QLabel* freeSpaceLine(double freeMB, const ModelManager& models);
    // The display name of the volume that holds the model store.
    static QString volumeName(const ModelManager& models);
};
