#include "ChildWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <memory>

#include <utility>

namespace {
constexpr int waitSliceMs = 100;
constexpr int killWaitMs = 30000;

// The innermost WindowScope's widget.
QPointer<QWidget> scopeWidget;

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// Installed on the application while a painting wait runs: user input is dropped as it is
// delivered (a loop that excluded it would only hold it back, close requests with it, and
// deliver it once the wait ends), and a close request to the scope's window is reported.
class InputDropper : public QObject
{
public:
    explicit InputDropper(std::function<void(QWidget *)> closeRequested)
        : m_modal(QGuiApplication::modalWindow())
        , m_closeRequested(std::move(closeRequested))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputDropper() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Close) {
            if (scopeWidget && object == scopeWidget->window())
                m_closeRequested(scopeWidget->window());
            return false;
        }
        // A modal box opened during the wait runs a loop of its own above this one, and Qt
        // keeps input from the other windows while it shows.
        return isUserInput(event->type()) && QGuiApplication::modalWindow() == m_modal;
    }

private:
    QWindow *m_modal;
    std::function<void(QWidget *)> m_closeRequested;
};

bool onGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
} // namespace

bool ChildWait::sliced(QProcess &child, int timeoutMs, const std::function<bool()> &stop)
{
    QElapsedTimer clock;
    clock.start();
    while (child.state() != QProcess::NotRunning) {
        if (child.waitForFinished(waitSliceMs))
            break;
        if (stop() || (timeoutMs >= 0 && clock.hasExpired(timeoutMs))) {
            child.kill();
            child.waitForFinished(killWaitMs);
            return false;
        }
    }
    return true;
}

bool ChildWait::painting(QProcess &child, int timeoutMs, const std::function<bool()> &stop,
                         bool *interrupted)
{
    if (interrupted)
        *interrupted = false;
    if (!onGuiThread())
        return sliced(child, timeoutMs, stop);
    bool cut = false;    // stopped or out of time
    bool closed = false; // the scope's window was closed
    QEventLoop loop;
    QTimer slice;
    QElapsedTimer clock;
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&slice, &QTimer::timeout, &loop, [&] {
        if (child.state() == QProcess::NotRunning) {
            loop.quit();
        } else if (stop() || (timeoutMs >= 0 && clock.hasExpired(timeoutMs))) {
            cut = true;
            loop.quit();
        }
    });
    std::unique_ptr<InputDropper> dropper;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        dropper = std::make_unique<InputDropper>([&loop, &closed](QWidget *window) {
            // Once the close has been handled: a window that refused it is still shown.
            QTimer::singleShot(0, &loop, [&loop, &closed, window = QPointer<QWidget>(window)] {
                if (!window || !window->isVisible()) {
                    closed = true;
                    loop.quit();
                }
            });
        });
    }
    clock.start();
    if (child.state() != QProcess::NotRunning) {
        slice.start(waitSliceMs);
        loop.exec();
    }
    dropper.reset();
    if (child.state() == QProcess::NotRunning && !closed)
        return true;
    // Quit or closed: the loop ended before the child did.
    if (!cut && interrupted)
        *interrupted = true;
    child.kill();
    child.waitForFinished(killWaitMs);
    return false;
}

ChildWait::WindowScope::WindowScope(QWidget *widget)
    : m_previous(scopeWidget)
{
    scopeWidget = widget;
}

ChildWait::WindowScope::~WindowScope()
{
    scopeWidget = m_previous;
}
