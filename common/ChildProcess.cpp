#include "ChildProcess.h"

#include <QProcess>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

void ChildProcess::dieWithParent(QProcess &process)
{
    setUp(process, false);
}

void ChildProcess::dieWithParentWithoutTerminal(QProcess &process)
{
    setUp(process, true);
}

void ChildProcess::setUp(QProcess &process, bool newSession)
{
#if defined(Q_OS_LINUX)
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent, newSession] {
        // Runs in the child between fork and exec: only async-signal-safe calls.
        if (newSession)
            ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The application may have ended before the line above took effect.
        if (::getppid() != parent)
            ::_exit(127);
    });
#elif defined(Q_OS_UNIX)
    if (newSession)
        process.setChildProcessModifier([] { ::setsid(); });
#else
    Q_UNUSED(process);
    Q_UNUSED(newSession);
#endif
}
