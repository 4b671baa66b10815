#pragma once

#include "design/DeepBackground.h"

#include <functional>

// One dark page showing every design-system component in each of its states.
class GalleryPage : public DeepBackground {
    Q_OBJECT
public:
    explicit GalleryPage(QWidget* parent = nullptr);

    // Puts the components that show a state only under the pointer or a held button into it.
    void freezeStates();

private:
    QList<std::function<void()>> m_freezers;
};
