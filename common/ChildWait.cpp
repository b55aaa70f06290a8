#include "ChildWait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QList>
#include <QMouseEvent>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <utility>

namespace {
constexpr int waitSliceMs = 100;
constexpr int killWaitMs = 30000;

// The innermost WindowScope.
ChildWait::WindowScope *innermostScope = nullptr;

// Painting waits running on the GUI thread, and the objects whose deletion came due meanwhile.
int paintingWaits = 0;
QList<QPointer<QObject>> heldDeletions;
// A release that ends a press is on its way to its widget.
bool endingPress = false;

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
// deliver it once the wait ends), releases end the press they belong to, deferred deletions
// are held, and a close request to the scope's window is reported.
class WaitFilter : public QObject
{
public:
    WaitFilter(QWidget *scopeWidget, QWidget *through,
               std::function<void(QWidget *)> closeRequested)
        : m_modal(QGuiApplication::modalWindow())
        , m_scopeWidget(scopeWidget)
        , m_through(through)
        , m_closeRequested(std::move(closeRequested))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~WaitFilter() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::DeferredDelete:
            heldDeletions.append(object);
            return true;
        case QEvent::Close:
            if (m_scopeWidget && object == m_scopeWidget->window())
                m_closeRequested(m_scopeWidget->window());
            return false;
        default:
            break;
        }
        // A modal box opened during the wait runs a loop of its own above this one, and Qt
        // keeps input from the other windows while it shows.
        if (!isUserInput(event->type()) || QGuiApplication::modalWindow() != m_modal || endingPress)
            return false;
        if (goesThrough(object, event))
            return false;
        if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyRelease) {
            // The window hands a release to the widget that took the press.
            if (!object->isWidgetType())
                return false;
            endPress(static_cast<QWidget *>(object), event);
            event->accept(); // handled here: not passed on to the parents
        }
        return true;
    }

private:
    bool holdsThrough(const QWidget *widget) const
    {
        return widget && (widget == m_through || m_through->isAncestorOf(widget));
    }

    // Input for the widget let through: its window hands on a press or a move over it and keys
    // while it has the focus (a release always goes on to the widget that took the press); the
    // widget and what it holds then get them.
    bool goesThrough(QObject *object, QEvent *event) const
    {
        if (!m_through || !m_through->isVisible() || !m_through->isEnabled())
            return false;
        if (object->isWidgetType())
            return holdsThrough(static_cast<QWidget *>(object));
        QWidget *window = m_through->window();
        if (object != window->windowHandle())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
            return holdsThrough(window->childAt(at));
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            return holdsThrough(QApplication::focusWidget());
        default:
            return false;
        }
    }

    // The release of a press made before the wait: the press ends as if the pointer had left
    // the widget, so a button comes back up without a click.
    void endPress(QWidget *widget, QEvent *event)
    {
        if (event->type() == QEvent::KeyRelease) {
            auto *button = qobject_cast<QAbstractButton *>(widget);
            if (button && button->isDown() && !static_cast<QKeyEvent *>(event)->isAutoRepeat())
                button->setDown(false);
            return;
        }
        const auto *release = static_cast<QMouseEvent *>(event);
        const QPointF away(-QWIDGETSIZE_MAX, -QWIDGETSIZE_MAX);
        QMouseEvent outside(QEvent::MouseButtonRelease, away, away, away, release->button(),
                            release->buttons(), release->modifiers(), release->pointingDevice());
        endingPress = true;
        QCoreApplication::sendEvent(widget, &outside);
        endingPress = false;
    }

    QWindow *m_modal;
    QPointer<QWidget> m_scopeWidget;
    QPointer<QWidget> m_through;
    std::function<void(QWidget *)> m_closeRequested;
};

bool onGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Deletes, when it is deleted itself, the held objects that still exist.
class Reaper : public QObject
{
public:
    explicit Reaper(QList<QPointer<QObject>> held)
        : m_held(std::move(held))
    {
    }
    ~Reaper() override
    {
        for (const QPointer<QObject> &object : std::as_const(m_held))
            delete object.data(); // null once gone, with a parent or held twice
    }

private:
    QList<QPointer<QObject>> m_held;
};

// Deletes what was held, as deleteLater does: once the caller is back in its event loop. A
// held object has had its deleteLater, and Qt may ignore another one, so a fresh object's
// deferred deletion carries them all.
void releaseHeldDeletions()
{
    QList<QPointer<QObject>> held = std::exchange(heldDeletions, {});
    if (!held.isEmpty())
        (new Reaper(std::move(held)))->deleteLater();
}
} // namespace

bool ChildWait::sliced(QProcess &child, int timeoutMs, const std::function<bool()> &stop)
{
    QElapsedTimer clock;
    clock.start();
    while (child.state() != QProcess::NotRunning) {
        // Looked at before each slice, so a stop asked before the wait is honoured even when
        // the child would end within its first slice.
        if (stop() || (timeoutMs >= 0 && clock.hasExpired(timeoutMs))) {
            child.kill();
            child.waitForFinished(killWaitMs);
            return false;
        }
        if (child.waitForFinished(waitSliceMs))
            break;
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
    Until ended([&child] { return child.state() == QProcess::NotRunning; });
    ended.wakeOn(&child, &QProcess::finished);
    const Outcome outcome = ended.exec(timeoutMs, stop);
    if (outcome == Outcome::Done)
        return true;
    if (outcome == Outcome::Interrupted && interrupted)
        *interrupted = true;
    child.kill();
    child.waitForFinished(killWaitMs);
    return false;
}

ChildWait::Until::Until(std::function<bool()> done)
    : m_done(std::move(done))
{
}

ChildWait::Until::~Until() = default;

void ChildWait::Until::check()
{
    if (m_loop && m_done())
        m_loop->quit();
}

ChildWait::Outcome ChildWait::Until::exec(int timeoutMs, const std::function<bool()> &stop)
{
    if (m_done())
        return Outcome::Done;
    WindowScope *scope = innermostScope;
    bool cut = false;    // stopped or out of time
    bool closed = false; // the scope's window was closed
    QEventLoop loop;
    const auto cutIfNotDone = [&] {
        cut = !m_done();
        loop.quit();
    };
    QTimer slice;
    QObject::connect(&slice, &QTimer::timeout, &loop, [&] {
        if (m_done() || (stop && stop()))
            cutIfNotDone();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, cutIfNotDone);
    std::unique_ptr<WaitFilter> filter;
    if (onGuiThread() && qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        filter = std::make_unique<WaitFilter>(
            scope ? scope->m_widget.data() : nullptr, scope ? scope->m_through.data() : nullptr,
            [&loop, &closed](QWidget *window) {
                // Once the close has been handled: a window that refused it is still shown.
                QTimer::singleShot(0, &loop, [&loop, &closed, window = QPointer<QWidget>(window)] {
                    if (!window || !window->isVisible()) {
                        closed = true;
                        loop.quit();
                    }
                });
            });
        ++paintingWaits;
    }
    m_loop = &loop;
    slice.start(waitSliceMs);
    if (timeoutMs >= 0)
        limit.start(timeoutMs);
    loop.exec(); // returns at once when the application is already quitting
    m_loop = nullptr;
    if (filter) {
        filter.reset();
        if (--paintingWaits == 0)
            releaseHeldDeletions();
    }
    if (!closed && m_done())
        return Outcome::Done;
    if (cut && !closed)
        return Outcome::Cut;
    if (scope)
        scope->m_interrupted = true;
    return Outcome::Interrupted;
}

ChildWait::WindowScope::WindowScope(QWidget *widget)
    : m_widget(widget)
    , m_outer(innermostScope)
{
    innermostScope = this;
}

ChildWait::WindowScope::~WindowScope()
{
    innermostScope = m_outer;
}

void ChildWait::WindowScope::letThrough(QWidget *widget)
{
    m_through = widget;
}
