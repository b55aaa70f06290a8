#include "OperationCanceledException.h"
#include "SR_Task.h"
#include "SR_TaskProcessingStrategy.h"
#include "SR_TaskProcessor_QT.h"
#include "TaskWorkerThread.h"
#include "TestFixtures.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

// Does what the task's name says: F finish, E end in Error, X throw a std::exception, U throw
// something else, S stop (as the engine does when it sees the flag), B wait for the stop flag.
class FakeStrategy : public SR_TaskProcessingStrategy
{
public:
    void processTask(TaskBasis &task) override
    {
        ++calls;
        task.set_stateStart();
        const std::string step = task.getName();
        if (step == "F") {
            task.set_stateFinished();
        } else if (step == "E") {
            task.set_stateError();
            task.setOutInfo("engine error");
        } else if (step == "X") {
            throw std::runtime_error("boom");
        } else if (step == "U") {
            throw 42;
        } else if (step == "S" || step == "B") {
            if (step == "S")
                stopFlag->store(true);
            while (!stopFlag->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            task.set_stateCancel();
            throw OperationCanceledException();
        }
    }

    std::atomic<int> calls{0};
};

} // namespace

// The worker's task loop on its own thread, and its shutdown.
class TestSrWorker : public QObject
{
    Q_OBJECT

private slots:
    void taskLoop_data();
    void taskLoop();
    void shutdownStopsARun();
    void shutdownKillsTheUpscaler();
};

void TestSrWorker::taskLoop_data()
{
    QTest::addColumn<QString>("states");  // W waiting, E error, F finished, C cancel
    QTest::addColumn<QString>("actions"); // what the engine does with each task
    QTest::addColumn<bool>("stopBefore");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("calls");
    QTest::addColumn<QString>("errorText");

    QTest::newRow("no tasks") << ""
                              << "" << false << "" << 0 << "";
    QTest::newRow("none waiting") << "FEC"
                                  << "FFF" << false << "FEC" << 0 << "";
    QTest::newRow("all finish") << "WWW"
                                << "FFF" << false << "FFF" << 3 << "";
    QTest::newRow("engine error in the middle") << "WWW"
                                                << "FEF" << false << "FEF" << 3 << "engine error";
    QTest::newRow("exception in the middle") << "WWW"
                                             << "FXF" << false << "FEF" << 3 << "boom";
    QTest::newRow("unknown exception") << "WWW"
                                       << "FUF" << false << "FEF" << 3 << "未知错误";
    QTest::newRow("stop during the second") << "WWW"
                                            << "FSF" << false << "FCW" << 2 << "";
    QTest::newRow("error before the run is passed over") << "WEW"
                                                         << "FFF" << false << "FEF" << 2 << "";
    QTest::newRow("stop set before the run") << "WWW"
                                             << "FFF" << true << "WWW" << 0 << "";
}

void TestSrWorker::taskLoop()
{
    QFETCH(QString, states);
    QFETCH(QString, actions);
    QFETCH(bool, stopBefore);
    QFETCH(QString, expected);
    QFETCH(int, calls);
    QFETCH(QString, errorText);

    SR_TaskList tasks;
    for (qsizetype i = 0; i < states.size(); ++i) {
        auto task = std::make_shared<SR_Task>();
        task->setName(actions.mid(i, 1).toStdString());
        const QChar state = states[i];
        task->state = state == 'W'   ? TaskState::Waiting
                      : state == 'E' ? TaskState::Error
                      : state == 'F' ? TaskState::Finished
                                     : TaskState::Cancel;
        tasks.push_back(std::move(task));
    }

    std::atomic<bool> stop{stopBefore};
    FakeStrategy strategy;
    TaskWorkerThread thread;
    auto *worker = new SR_TaskProcessor_QT(nullptr, &stop, &strategy);
    thread.start(worker);

    QSignalSpy completed(worker, &SR_TaskProcessor_QT::completedSig);
    worker->setTasks(tasks);
    QMetaObject::invokeMethod(worker, &SR_TaskProcessor_QT::run, Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(!completed.isEmpty(), 10000);
    QCOMPARE(strategy.calls.load(), calls);

    QString result;
    for (const auto &task : tasks)
        result += TestFixtures::stateLetter(task->getState());
    QCOMPARE(result, expected);
    if (!errorText.isEmpty()) {
        const auto errored = std::find_if(tasks.begin(), tasks.end(), [](const auto &task) {
            return task->getState() == TaskState::Error && task->getName() != "F";
        });
        QVERIFY(errored != tasks.end());
        QCOMPARE(QString::fromStdString((*errored)->getOutInfo()), errorText);
    }

    thread.shutdown();
    QCOMPARE(completed.size(), 1);
}

void TestSrWorker::shutdownStopsARun()
{
    std::atomic<bool> stop{false};
    FakeStrategy strategy;
    auto blocking = std::make_shared<SR_Task>();
    blocking->setName("B");
    blocking->set_stateWaiting();
    auto after = std::make_shared<SR_Task>();
    after->setName("F");
    after->set_stateWaiting();

    TaskWorkerThread thread;
    QPointer<SR_TaskProcessor_QT> worker = new SR_TaskProcessor_QT(nullptr, &stop, &strategy);
    thread.start(worker.data());
    worker->setTasks({blocking, after});
    QMetaObject::invokeMethod(worker, &SR_TaskProcessor_QT::run, Qt::QueuedConnection);
    QTRY_COMPARE(blocking->getState(), int(TaskState::Start));

    thread.shutdown();
    QVERIFY(!thread.isRunning());
    QVERIFY(worker.isNull());
    QCOMPARE(blocking->getState(), int(TaskState::Cancel));
    QCOMPARE(after->getState(), int(TaskState::Waiting));
}

void TestSrWorker::shutdownKillsTheUpscaler()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString models = TestFixtures::makeFakeUpscalerModel(root.filePath("models"), "m");
    const QString log = root.filePath("upscaler.log");
    qputenv("MIRAVO_FAKE_UPSCALER_LOG", log.toLocal8Bit());
    qputenv("MIRAVO_FAKE_UPSCALER_HANG", "1");
    qputenv("MIRAVO_UPSCALER", TestFixtures::fakeUpscalerPath().toLocal8Bit());

    auto shared = std::make_shared<SR_Task>();
    SR_Task &task = *shared;
    task.mediaType = TaskMediaType::Image;
    task.url = TestFixtures::makeImage(root.path(), "in.png", 8, 8).toStdString();
    task.outSuffix = "png";
    task.outDir = root.path().toStdString();
    task.modelDir = models;
    task.modelName = "m";
    task.set_stateWaiting();

    std::atomic<bool> stop{false};
    TaskWorkerThread thread;
    QPointer<SR_TaskProcessor_QT> worker = new SR_TaskProcessor_QT(nullptr, &stop);
    thread.start(worker.data());
    worker->setTasks({shared});
    QMetaObject::invokeMethod(worker, &SR_TaskProcessor_QT::run, Qt::QueuedConnection);
    // The log exists a moment before its first line is in it.
    QByteArray firstLine;
    const auto pidLogged = [&] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) &&
               (firstLine = file.readLine().trimmed()).startsWith("pid ");
    };
    QTRY_VERIFY_WITH_TIMEOUT(pidLogged(), 30000);
    const pid_t pid = pid_t(firstLine.mid(4).toLongLong());

    thread.shutdown();
    qunsetenv("MIRAVO_FAKE_UPSCALER_HANG");
    QVERIFY(worker.isNull());
    QCOMPARE(task.getState(), int(TaskState::Cancel));
    QVERIFY(::kill(pid, 0) == -1 && errno == ESRCH);
}

QTEST_GUILESS_MAIN(TestSrWorker)
#include "tst_sr_worker.moc"
