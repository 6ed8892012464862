#include "TerminationSignals.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A signal handler may only write to a descriptor; the event loop reads the other end.
int SignalPipe[2] = {-1, -1};

void OnSignal(int) {
    char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(SignalPipe[0], &byte, 1);
}

// A window closed in the middle of a device operation would release the detector under it:
// wait until no dialog (progress, question) is running.
void CloseWhenIdle(QPointer<QWidget> target) {
    if (!target)
        return;
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(200, target, [target] { CloseWhenIdle(target); });
        return;
    }
    target->close();
}

} // namespace

void CatchTerminationSignals() {
    if (SignalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, SignalPipe) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaction(s, &action, nullptr);
}

void CloseOnTerminationSignals(QWidget* window) {
    if (SignalPipe[1] < 0)
        return;
    auto* notifier = new QSocketNotifier(SignalPipe[1], QSocketNotifier::Read, window);
    QPointer<QWidget> target(window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [target] {
        char byte;
        [[maybe_unused]] ssize_t n = ::read(SignalPipe[1], &byte, 1);
        CloseWhenIdle(target);
    });
}
