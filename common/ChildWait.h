#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QEventLoop;
class QProcess;
class QWidget;

// Waits for a started child process in 100 ms slices, so that a stop or a time limit is seen
// even while the child prints nothing. A child that does not end by itself is killed.
//
// On the GUI thread a wait paints: a local event loop runs, so timers, close requests and a quit
// of the application are handled while it waits. Two rules keep the caller's objects in place:
// - user input made meanwhile is dropped, never delivered later (input to a modal box opened
//   during the wait still reaches it, and so does input to a widget its WindowScope lets
//   through); a mouse or key release goes on to the widget that took its press, where it ends
//   the press without acting (a button comes back up, unclicked);
// - no object is deleted later (deleteLater) while a wait runs: such deletions are held until
//   the outermost wait has ended, and then happen once its caller is back in its event loop.
//   A row, editor or page that events of the wait retire (a close, a quit) therefore stays a
//   valid object for the code that waits; that code learns from the wait's outcome, or from a
//   WindowScope, that it was interrupted. Retire such objects with deleteLater, never directly.
class ChildWait
{
public:
    enum class Outcome {
        Done,       // what was waited for happened
        Cut,        // stopped, or out of time
        Interrupted // the application quit, or a close request closed a WindowScope's window
    };

    // Until the child ends, `stop` returns true or timeoutMs passes (-1: no limit). `stop` runs
    // before each slice (a stop already asked ends the wait at once), so a caller may also read
    // the child's output there. True when the child ended by itself.
    static bool sliced(QProcess &child, int timeoutMs, const std::function<bool()> &stop);

    // sliced for a caller that may be on the GUI thread: there the wait paints (see above), and
    // `stop` and the time limit are looked at every slice. When the wait is interrupted, the
    // child is killed at once and *interrupted (when given) is set. On any other thread it is
    // sliced.
    static bool painting(QProcess &child, int timeoutMs, const std::function<bool()> &stop,
                         bool *interrupted = nullptr);

    // The painting wait for something that is not a child process, such as a media player's
    // loading: until done() is true. done() is looked at every slice and whenever a signal
    // given to wakeOn() fires.
    class Until
    {
    public:
        explicit Until(std::function<bool()> done);
        ~Until();
        Until(const Until &) = delete;
        Until &operator=(const Until &) = delete;

        template<typename Sender, typename Signal> void wakeOn(const Sender *sender, Signal signal)
        {
            QObject::connect(sender, signal, &m_context, [this] { check(); });
        }
        // Ends the wait when done() has become true.
        void check();
        // `stop` (when given) and the time limit (-1: none) are looked at every slice.
        Outcome exec(int timeoutMs, const std::function<bool()> &stop = {});

    private:
        std::function<bool()> m_done;
        QObject m_context;
        QEventLoop *m_loop = nullptr;
    };

    // While one lives, a close request that closes widget's window ends the painting waits on
    // the GUI thread, as a quit of the application does. Scopes nest; a wait answers to the
    // innermost one at its start.
    class WindowScope
    {
    public:
        explicit WindowScope(QWidget *widget);
        ~WindowScope();
        WindowScope(const WindowScope &) = delete;
        WindowScope &operator=(const WindowScope &) = delete;

        // A painting wait that answered to this scope was interrupted: the window closed, or
        // the application quit.
        bool interrupted() const { return m_interrupted; }
        // During the waits that answer to this scope, the clicks on widget (and on what it
        // holds) and the keys while it has the focus act as usual, such as a Stop button's.
        void letThrough(QWidget *widget);

    private:
        friend class ChildWait;
        friend class Until;
        QPointer<QWidget> m_widget;
        QPointer<QWidget> m_through;
        WindowScope *m_outer;
        bool m_interrupted = false;
    };
};
