#include "tests/support/EventLoop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace ventoral::testing {

// Checks the condition, then handles Qt events for up to 20 ms and sleeps 2 ms, repeating until
// the condition holds (true) or more than `milliseconds` have passed (false).
bool eventually(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

} // namespace ventoral::testing
