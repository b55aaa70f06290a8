/*
 * Tests AVS_TaskProcessor_QT running a task list on a TaskWorkerThread, with FakeStrategy as the
 * engine and each task's name choosing what the engine does with it. Rig links the stop flag to
 * the engine, the engine to an AVS_TaskProcessor, and that holder to the worker, then starts the
 * thread. Rig::start hands the list to the worker and queues run on the worker's thread; the test
 * waits for completedSig, then reads each task's state as a letter and counts the engine calls.
 */
#include "AVS_TaskProcessingStrategy.h"
#include "AVS_TaskProcessor.h"
#include "AVS_TaskProcessor_QT.h"
#include "OperationCanceledException.h"
#include "TaskWorkerThread.h"

#include "TestFixtures.h"
#include <QSignalSpy>
#include <QThread>

#include <QtTest>

#include <atomic>
#include <stdexcept>

namespace {

// An engine whose behaviour per task is the task's name: "ok" finishes, "stop" sees a stop
// pressed during it, "error" throws a runtime_error, "other" throws a non-standard exception,
// "block" waits for the stop flag.
class FakeStrategy : public AVS_TaskProcessingStrategy
{
public:
    void processTask(TaskBasis &task) override
    {
        // Counted on entry, so a task that throws or is cancelled still counts as a call.
        ++calls;
        // Every task the engine receives passes through Start before any outcome.
        task.set_stateStart();
        const std::string behaviour = task.getName();
        if (behaviour == "stop")
            stopFlag->store(true);
        if (behaviour == "error")
            throw std::runtime_error("engine failed");
        if (behaviour == "other")
            throw 42;
        if (behaviour == "block") {
            // Set before waiting, so the test knows the task is inside the engine; the loop polls
            // the flag every 5 ms.
            started.store(true);
            while (!stopFlag->load())
                QThread::msleep(5);
        }
        if (stopFlag->load()) {
            task.set_stateCancel();
            throw OperationCanceledException();
        }
        task.set_stateFinished();
    }
    // Only records the call; shutdownDuringARun expects it to happen.
    void killChildren() override { killed.store(true); }

    // Atomic because the worker thread writes these and the test thread reads them.
    std::atomic<int> calls{0};
    std::atomic<bool> started{false};
    std::atomic<bool> killed{false};
};

void setLetter(AVS_Task &task, QChar letter)
{
    // Any letter other than W, F, C or E leaves the task in the state it was created with.
    switch (letter.toLatin1()) {
    case 'W':
        task.set_stateWaiting();
        break;
    case 'F':
        // F passes through Start before Finished, in the same order the engine uses.
        task.set_stateStart();
        task.set_stateFinished();
        break;
    case 'C':
        task.set_stateCancel();
        break;
    case 'E':
        task.set_stateError();
        break;
    }
}

} // namespace

// The worker runs in a real thread; each test quits and joins it.
class TestAvsWorker : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the thread goes before the holder, the engine and
    // the stop flag that the worker reaches through pointers.
    struct Rig
    {
        std::atomic<bool> stopFlag{false};
        FakeStrategy engine;
        AVS_TaskProcessor holder;
        TaskWorkerThread thread;
        AVS_TaskProcessor_QT *worker = new AVS_TaskProcessor_QT;

        Rig()
        {
            engine.stopFlag = &stopFlag;
            holder.strategy = &engine;
            worker->holder = &holder;
            thread.start(worker);
        }
        void start(const AVS_TaskList &tasks)
        {
            worker->setTasks(tasks);
            // A queued call makes run execute on the worker thread's event loop rather than in the
            // test thread.
            QMetaObject::invokeMethod(worker, &AVS_TaskProcessor_QT::run, Qt::QueuedConnection);
        }
    };

private slots:
    void runsTheWaitingTasks_data()
    {
        QTest::addColumn<QString>("states");
        QTest::addColumn<QStringList>("behaviours");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("calls");
        QTest::addColumn<QString>("secondText");

        const QStringList threeOk{"ok", "ok", "ok"};
        QTest::newRow("all finish") << "WWW" << threeOk << "FFF" << 3 << "";
        // The stop in the second task leaves the third Waiting, so the engine is called only
        // twice.
        QTest::newRow("stop during the second")
            << "WWW" << QStringList{"ok", "stop", "ok"} << "FCW" << 2 << "";
        // An error marks only its own task and the run goes on; the second task's output info
        // keeps the exception message.
        QTest::newRow("runtime error on the second")
            << "WWW" << QStringList{"ok", "error", "ok"} << "FEF" << 3 << "engine failed";
        // A non-standard exception also marks the task as failed, with a fixed text in place of a
        // message.
        QTest::newRow("unknown exception on the second")
            << "WWW" << QStringList{"ok", "other", "ok"} << "FEF" << 3 << "未知错误";
        // Only the Waiting task reaches the engine, so the call count is 1 and the other three
        // keep their states.
        QTest::newRow("only Waiting tasks are taken")
            << "FCEW" << QStringList{"ok", "ok", "ok", "ok"} << "FCEF" << 1 << "";
        QTest::newRow("empty list") << "" << QStringList{} << "" << 0 << "";
    }

    void runsTheWaitingTasks()
    {
        QFETCH(QString, states);
        QFETCH(QStringList, behaviours);
        QFETCH(QString, expected);
        QFETCH(int, calls);
        QFETCH(QString, secondText);

        Rig rig;
        AVS_TaskList tasks;
        for (int i = 0; i < states.size(); ++i) {
            auto task = std::make_shared<AVS_Task>();
            task->setName(behaviours[i].toStdString());
            setLetter(*task, states[i]);
            tasks.push_back(task);
        }
        // Spying starts before the run, so an early completion cannot be missed.
        QSignalSpy completed(rig.worker, &AVS_TaskProcessor_QT::completedSig);
        rig.start(tasks);
        QTRY_VERIFY_WITH_TIMEOUT(!completed.isEmpty(), 5000);

        QString result;
        for (const auto &task : tasks)
            result += TestFixtures::stateLetter(task->getState());
        QCOMPARE(result, expected);
        QCOMPARE(rig.engine.calls.load(), calls);
        if (!secondText.isEmpty())
            QCOMPARE(QString::fromStdString(tasks[1]->getOutInfo()), secondText);
        // The wait after the first signal checks that completedSig is not sent a second time.
        QTest::qWait(20);
        QCOMPARE(completed.count(), 1);
    }

    // The owner ends the thread while a task runs: the task is cancelled, the children are
    // killed, and the task outlives the owner's list until the worker lets go of it.
    void shutdownDuringARun()
    {
        // Held in a unique_ptr so the rig can be destroyed at a chosen point, after the checks.
        auto rig = std::make_unique<Rig>();
        auto task = std::make_shared<AVS_Task>();
        task->setName("block");
        task->set_stateWaiting();
        // Watches the task's lifetime without keeping it alive.
        std::weak_ptr<AVS_Task> watch = task;
        rig->start({task});
        QTRY_VERIFY_WITH_TIMEOUT(rig->engine.started.load(), 5000);

        task.reset(); // the owner deletes the task from its list
        // The task survives the owner's reset, so the worker holds its own reference while running
        // it.
        QVERIFY(!watch.expired());
        QCOMPARE(watch.lock()->getState(), int(TaskState::Start));

        // After shutdown the thread has stopped, the worker is cleared, the engine was told to
        // kill its children and the last reference to the task is gone.
        rig->thread.shutdown();
        QVERIFY(!rig->thread.isRunning());
        QVERIFY(!rig->thread.worker());
        QVERIFY(rig->engine.killed.load());
        QVERIFY(watch.expired());
        rig.reset();
    }

    void stopBeforeTheFirstTaskLeavesAllWaiting()
    {
        Rig rig;
        // Raised before the run starts, so the worker stops ahead of the first task; completedSig
        // still arrives.
        rig.stopFlag.store(true);
        auto task = std::make_shared<AVS_Task>();
        task->setName("ok");
        task->set_stateWaiting();
        QSignalSpy completed(rig.worker, &AVS_TaskProcessor_QT::completedSig);
        rig.start({task});
        QTRY_VERIFY_WITH_TIMEOUT(!completed.isEmpty(), 5000);
        QCOMPARE(task->getState(), int(TaskState::Waiting));
        QCOMPARE(rig.engine.calls.load(), 0);
    }
};

// Uses a QCoreApplication with no widgets, which is enough for threads, queued calls and signal
// spies.
QTEST_GUILESS_MAIN(TestAvsWorker)
#include "tst_avs_worker.moc"
