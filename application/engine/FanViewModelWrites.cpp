// The fan-write pipeline on the engine's side: the authorization gate, dispatching to the
// writer, and what a finished write means for the engine's state.
#include "application/engine/FanViewModel.h"

namespace ventoral {

void FanViewModel::writeFan(const FanCommand& command, bool userInitiated) {
    WriteGate gate{isAuthorized_.value, sudoFallbackConfirmedUnavailable_,
                   calibration_.value.running ? std::optional(calibration_.value.index)
                                              : std::nullopt};
    if (systemPolicy_.value) {
        // Unless this session set the fan since the daemon last said who has it.
        const auto& written = controller_.pipeline().lastWrittenState();
        for (const PolicyFanStatus& fan : systemPolicy_.value->fans) {
            const auto ours = written.find(fan.index);
            if (fan.source == FanSource::policy &&
                (ours == written.end() || ours->second.mode != FanMode::manual)) {
                gate.systemPolicyFans.insert(fan.index);
            }
        }
    }
    const TimePoint readAt = latestSnapshot_ ? latestSnapshot_->timestamp : now();
    const WriteStep step = controller_.submit(command, gate, userInitiated, now(), readAt);
    if (step.needsAuthorization) {
        publish(lastErrorMessage_, std::string(EngineText::authorizationRequired));
    }
    if (step.dispatch) {
        dispatchHardwareWrite(*step.dispatch);
    } else if (step.becameContested) {
        contestMessage_ = EngineText::anotherController(command.fan.name);
        publish(lastErrorMessage_, *contestMessage_);
        contestedNotes_.push_back(*contestMessage_);
        if (collaborators_.contestedFansChanged) {
            collaborators_.contestedFansChanged(contestedNotes_);
        }
    }
}

void FanViewModel::dispatchHardwareWrite(const FanWriteRequest& write) {
    // The writer may finish on any thread; the engine takes it up on its own.
    auto done = onMainThread(
        [write](FanViewModel& self, WriteResult result) { self.completeWrite(write, result); });
    if (write.mode == FanMode::manual) {
        collaborators_.writer.setFanRPM(write.fanId, write.rpm, done);
    } else {
        collaborators_.writer.setFanMode(write.fanId, FanMode::automatic, done);
    }
}

void FanViewModel::completeWrite(const FanWriteRequest& write, const WriteResult& result) {
    if (result) {
        controller_.pipeline().recordFailure(write.fanId);
        handleWriteError(*result);
        return;
    }
    sudoFallbackConfirmedUnavailable_ = false;
    if (!isAuthorized_.value) {
        publish(privilegeStatus_, collaborators_.writer.checkPrivilegeStatus());
        publish(isAuthorized_, true);
    }
    controller_.pipeline().recordSuccess(write, now());
    // A fan left to another program, or run at full speed for want of a sensor, stays said
    // while it lasts.
    publish(lastErrorMessage_, contestMessage_ ? contestMessage_ : lostSensorsMessage_);
    if (isSimulatedMode_.value) {
        return;
    }
    if (auto next = controller_.pipeline().takeParked(write.fanId)) {
        dispatchHardwareWrite(*next);
    }
}

void FanViewModel::releaseContestedFans() {
    controller_.pipeline().releaseContestedFans();
    // A choice of the user's tries failed fans again, too.
    stallWatch_.forgetFailures();
    contestMessage_.reset();
    if (!contestedNotes_.empty()) {
        contestedNotes_.clear();
        if (collaborators_.contestedFansChanged) {
            collaborators_.contestedFansChanged(contestedNotes_);
        }
    }
}

void FanViewModel::handleWriteError(const SMCError& error) {
    const std::string description = error.what();
    const bool authorization = error.kind() == SMCError::Kind::privilegedRequired ||
                               (error.kind() == SMCError::Kind::platform &&
                                (description.find("password") != std::string::npos ||
                                 description.find("privilege") != std::string::npos));
    if (authorization) {
        publish(isAuthorized_, false);
        publish(privilegeStatus_, PrivilegedWriteMode::unauthorized);
        sudoFallbackConfirmedUnavailable_ = true;
        publish(lastErrorMessage_, std::string(EngineText::authorizationRequired));
        return;
    }
    publish(lastErrorMessage_, description);
}

} // namespace ventoral
