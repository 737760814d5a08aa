#pragma once

#include "core/common/ApplicationId.h"

#include <QDBusConnection>
#include <QObject>
#include <functional>

namespace ventoral {

// The running application owns its name on the session bus; a second launch asks the owner to
// reopen (its dashboard) instead of running twice.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr const char* serviceName = ApplicationId::name;
    static constexpr const char* objectPath = ApplicationId::objectPath;

    enum class Outcome {
        first,        // this process owns the name now
        reopened,     // another process owns it and was asked to reopen: this one exits
        otherRunning, // another process owns it but did not answer: this one exits all the same
        unshared,     // no session bus: run alone
    };

    SingleInstance(QDBusConnection bus, std::function<void()> reopen, QObject* parent = nullptr);
    ~SingleInstance() override;

    Outcome claim();

public slots:
    // Called over the bus by a second launch.
    void Reopen();

private:
    QDBusConnection bus_;
    std::function<void()> reopen_;
    bool owner_ = false;
};

} // namespace ventoral
