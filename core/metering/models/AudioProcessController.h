#pragma once
// Keeps the lists of audio processes and running applications. Observation ends when
// the controller is destroyed: the refresh timer is stopped and every subscription is
// cancelled before the fields go.
#include "core/metering/models/AudioModelHandles.h"
#include "core/metering/models/AudioProcess.h"
#include "core/metering/models/RunningApp.h"

#include <QList>
#include <QTimer>

#include <functional>
#include <memory>
#include <set>

// A subscription that runs its cancel action once, at the latest when it is released.
class Cancellable {
public:
    explicit Cancellable(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    ~Cancellable() { cancel(); }
    void cancel() {
        if (auto action = std::exchange(cancel_, nullptr)) action();
    }

private:
    std::function<void()> cancel_;
};

class AudioProcessController {
public:
    AudioProcessController() = default;
    ~AudioProcessController();

    const audio_models::SystemLogHandle logger{QStringLiteral("audio"), QStringLiteral("AudioProcessController")};
    std::set<std::shared_ptr<Cancellable>> cancellables;
    std::unique_ptr<QTimer> refreshTimer;
    QList<AudioProcess> processes;
    QList<AppModels::RunningApp> runningApps;
    bool isObserving = false;

    void stopObserving();
};
