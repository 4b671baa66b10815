#pragma once

#include <QObject>

// Whether the application presents itself as a tray-only program (accessory) or as an ordinary
// one with a taskbar entry while its main window is shown (regular).
class ActivationPolicy : public QObject {
    Q_OBJECT
    Q_PROPERTY(Policy policy READ policy WRITE setPolicy NOTIFY policyChanged)

public:
    enum class Policy { accessory, regular };
    Q_ENUM(Policy)

    static ActivationPolicy& shared();

    Policy policy() const { return policy_; }
    void setPolicy(Policy policy);

signals:
    void policyChanged(ActivationPolicy::Policy policy);

private:
    Policy policy_ = Policy::accessory;
};
