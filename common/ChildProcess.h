#pragma once

class QProcess;

// Ties a child process to the application: on Linux the kernel kills the child when the
// application ends by any means (a crash, SIGKILL), so no ffmpeg or upscaler runs on alone.
// Call it before start(). Programs meant to outlive the application (a file manager) skip it.
class ChildProcess
{
public:
    static void dieWithParent(QProcess &process);
    // As dieWithParent, and the child starts a session of its own, so it has no controlling
    // terminal. A tool that asks there (unzip reads a password from /dev/tty, not from its
    // standard input) then fails at once, instead of waiting for an answer or, when the
    // application is a background job of a shell, having the kernel stop the application.
    static void dieWithParentWithoutTerminal(QProcess &process);

private:
    static void setUp(QProcess &process, bool newSession);
};
