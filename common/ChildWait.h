#pragma once

#include <QPointer>

#include <functional>

class QProcess;
class QWidget;

// Waits for a started child process in 100 ms slices, so that a stop or a time limit is seen
// even while the child prints nothing. A child that does not end by itself is killed.
class ChildWait
{
public:
    // Until the child ends, `stop` returns true or timeoutMs passes (-1: no limit). `stop` runs
    // between slices, so a caller may also read the child's output there. True when the child
    // ended by itself.
    static bool sliced(QProcess &child, int timeoutMs, const std::function<bool()> &stop);

    // sliced for a caller that may be on the GUI thread: there the windows keep painting while
    // the child runs (a local event loop), `stop` and the time limit are looked at every slice,
    // and clicks, keys, wheel turns and drops made meanwhile are dropped, never delivered later
    // (input to a modal box opened during the wait still reaches it). A close request is
    // delivered as at any other time. When the application quits meanwhile, or a close request
    // closes the window a WindowScope names, the child is killed at once and *interrupted (when
    // given) is set. On any other thread it is sliced.
    static bool painting(QProcess &child, int timeoutMs, const std::function<bool()> &stop,
                         bool *interrupted = nullptr);

    // While one lives, a close request that closes widget's window ends the painting waits on
    // the GUI thread, as a quit of the application does. Scopes nest; the innermost counts.
    class WindowScope
    {
    public:
        explicit WindowScope(QWidget *widget);
        ~WindowScope();
        WindowScope(const WindowScope &) = delete;
        WindowScope &operator=(const WindowScope &) = delete;

    private:
        QPointer<QWidget> m_previous;
    };
};
