/*
 * Handlers for SIGTERM and SIGINT write the signal number as one byte into one end of a local
 * socket pair. A notifier on the other end wakes onReadable in the event loop, which restores the
 * default actions, emits received and quits. The socket pair and the handlers are process-wide, so
 * a second instance only warns and stays inactive.
 */
#include "QuitOnSignal.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int pipeEnds[2] = {-1, -1};
constexpr int caught[] = {SIGTERM, SIGINT};

void onSignal(int signalNumber)
{
    // Restoring errno keeps the write's failure from reaching the code that the signal
    // interrupted.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[0], &byte, 1);
    errno = savedErrno;
}

void restoreDefaults()
{
    for (int signalNumber : caught)
        ::signal(signalNumber, SIG_DFL);
}
} // namespace

QuitOnSignal::QuitOnSignal(QObject *parent)
    : QObject(parent)
{
    if (pipeEnds[0] >= 0) {
        qWarning() << "QuitOnSignal: already installed";
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeEnds) != 0) {
        qWarning() << "QuitOnSignal: no socket pair" << strerror(errno);
        return;
    }
    ::fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitOnSignal::onReadable);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : caught)
        ::sigaction(signalNumber, &action, nullptr);
}

QuitOnSignal::~QuitOnSignal()
{
    if (!m_notifier)
        return;
    restoreDefaults();
    delete m_notifier;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void QuitOnSignal::onReadable()
{
    unsigned char byte = 0;
    if (::read(pipeEnds[1], &byte, 1) != 1)
        return;
    restoreDefaults();
    qDebug() << "收到信号" << int(byte) << "正在退出";
    emit received(int(byte));
    QCoreApplication::quit();
}
