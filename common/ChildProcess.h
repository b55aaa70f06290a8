#pragma once

class QProcess;

// Ties a child process to the application: on Linux the kernel kills the child when the
// application ends by any means (a crash, SIGKILL), so no ffmpeg or upscaler runs on alone.
// Call it before start(). Programs meant to outlive the application (a file manager) skip it.
class ChildProcess
{
public:
    static void dieWithParent(QProcess &process);
};
