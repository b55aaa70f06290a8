#include "AVS_Task.h"
#include "AVS_TaskCustomItem.h"
#include "FileRevealer.h"
#include "Globals.h"
#include "TaskListWidgetsClass.h"
#include "TaskQListWidget.h"
#include "TestFixtures.h"
#include "VideoQtWidgets.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Answers every modal message box that shows up: records its title and text, then clicks the
// button whose text is `click`, or rejects the box.
class BoxAnswerer : public QObject
{
public:
    explicit BoxAnswerer(const QString &click = {})
        : m_click(click)
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, &BoxAnswerer::poll);
        m_timer.start();
    }

    QStringList titles;
    QStringList texts;

private:
    void poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == m_last)
            return;
        m_last = box;
        titles << box->windowTitle();
        texts << box->text();
        for (QAbstractButton *button : box->buttons()) {
            if (!m_click.isEmpty() && button->text() == m_click) {
                button->click();
                return;
            }
        }
        box->reject();
    }

    QString m_click;
    QTimer m_timer;
    QPointer<QMessageBox> m_last;
};

QString states(const TaskListWidgetsClass &page)
{
    QString letters;
    for (const auto &task : page.tasks)
        letters += TestFixtures::stateLetter(task->getState());
    return letters;
}

} // namespace

class TestAvsPage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QList<QStringList> m_revealed;
    QString m_out;
    QString m_wav;

    QString model(const QString &kind, int F, int T, const QStringList &extra = {})
    {
        return TestFixtures::makeOnnxModel(m_dir.path(), kind + QString::number(F) + ".onnx", kind,
                                           F, T, extra);
    }

    void useModels(const QString &path)
    {
        QSettings settings(ORGANIZATION_Name, APPLICATION_Name);
        settings.setValue(QSettings_KEY_AVS_Instrumental_selection_name, path);
        settings.setValue(QSettings_KEY_AVS_Vocals_selection_name, path);
    }

    // A page holding one task per given file.
    std::unique_ptr<TaskListWidgetsClass> pageWith(const QStringList &files)
    {
        auto page = std::make_unique<TaskListWidgetsClass>();
        page->add_to_obj(files);
        return page;
    }

    static void select(TaskQListWidget *list, int row)
    {
        list->clearSelection();
        list->item(row)->setSelected(true);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_out = m_dir.filePath("out");
        QVERIFY(QDir().mkpath(m_out));
        m_wav = TestFixtures::makeWav(m_dir.path(), "song.wav", 1.0);
        QVERIFY(!m_wav.isEmpty());
        FileRevealer::setHandler(
            [this](FileRevealer::Action, const QStringList &paths) { m_revealed << paths; });
    }

    void init()
    {
        QSettings settings(ORGANIZATION_Name, APPLICATION_Name);
        settings.clear();
        settings.setValue("avs_info/avs_outpath", m_out);
        qunsetenv("MIRAVO_FFMPEG");
        qunsetenv("FAKE_FFMPEG_SLEEP");
        for (const QString &name : QDir(m_out).entryList(QDir::Files))
            QFile::remove(QDir(m_out).filePath(name));
    }

    // Start with both tiny models: every stem is written and the rows show Finished.
    void startSeparatesBothStems()
    {
        useModels(model("identity", 256, 256));
        const QString video = TestFixtures::makeVideo(m_dir.path(), "clip.mp4", 1.0);
        auto page = pageWith({m_wav, video});
        QCOMPARE(page->tasks.size(), size_t(2));
        page->run();
        QVERIFY(page->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!page->isRunning(), 60000);

        QCOMPARE(states(*page), QString("FF"));
        for (const auto &task : page->tasks) {
            QCOMPARE(QString::fromStdString(task->outDir), m_out);
            QCOMPARE(task->getOutFiles().size(), size_t(2));
        }
        QVERIFY(QFile::exists(m_out + "/song_Instrumental.wav"));
        QVERIFY(QFile::exists(m_out + "/song_Vocals.wav"));
        QVERIFY(QFile::exists(m_out + "/clip_Vocals.mp4"));
        QCOMPARE(page->list()->rowWidget(0)->findChild<QLabel *>("state_label")->text(),
                 QString("完成"));
    }

    // Waiting tasks that cannot run end in Error at Start with a text that says why.
    void startRejectsTasksThatCannotRun()
    {
        useModels(model("identity", 256, 256));
        auto page = pageWith({m_wav, m_wav, m_wav, m_wav});
        page->tasks[0]->modelTypes.clear();
        page->tasks[1]->inTimeMs = page->tasks[1]->outTimeMs;
        page->tasks[2]->outSuffix = "rmvb";
        page->run();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isRunning(), 60000);
        QCOMPARE(states(*page), QString("EEEF"));
        QCOMPARE(QString::fromStdString(page->tasks[0]->getOutInfo()),
                 QString("错误!没有选择分离类型"));
        QCOMPARE(QString::fromStdString(page->tasks[1]->getOutInfo()),
                 QString("错误!开始时间必须早于结束时间"));
        QCOMPARE(QString::fromStdString(page->tasks[2]->getOutInfo()),
                 QString("错误!不能写出扩展名为“rmvb”的文件"));
        QVERIFY(page->tasks[0]->getOutFiles().empty());
    }

    // During a run the task in hand can be neither deleted nor reset; a Waiting one can.
    void changesToTheTaskInHandAreRefused()
    {
        useModels(model("identity", 256, 256));
        qputenv("MIRAVO_FFMPEG", QByteArray(MIRAVO_SOURCE_DIR "/tools/fake_ffmpeg/fake-ffmpeg.sh"));
        qputenv("FAKE_FFMPEG_SLEEP", "30");
        auto page = pageWith({m_wav, m_wav, m_wav, m_wav});
        TaskQListWidget *list = page->list();
        page->run();
        QTRY_VERIFY_WITH_TIMEOUT(page->tasks[0]->getState() == TaskState::Start, 30000);
        AVS_Task *inHand = page->tasks[0].get();

        BoxAnswerer boxes;
        select(list, 0);
        list->del();
        QCOMPARE(page->tasks.size(), size_t(4));
        select(list, 0);
        list->resetObj(0);
        QCOMPARE(inHand->getState(), int(TaskState::Start));
        QCOMPARE(boxes.texts.size(), 2);
        QCOMPARE(boxes.texts[0], QString("正在处理的任务不能删除或重置,请先停止。"));

        // A Waiting task goes, and the running loop does not take it.
        std::shared_ptr<AVS_Task> deleted = page->tasks[3];
        select(list, 3);
        list->del();
        QCOMPARE(page->tasks.size(), size_t(3));
        QCOMPARE(deleted->getState(), int(TaskState::Cancel));
        // A Waiting task resets.
        page->tasks[2]->inTimeMs = 100;
        select(list, 2);
        list->resetObj(0);
        QCOMPARE(page->tasks[2]->inTimeMs, 0);
        QCOMPARE(page->tasks[2]->getState(), int(TaskState::Waiting));
        // Deleting the task in hand together with another: only the other goes.
        list->clearSelection();
        list->item(0)->setSelected(true);
        list->item(1)->setSelected(true);
        list->del();
        QCOMPARE(page->tasks.size(), size_t(2));
        QCOMPARE(page->tasks[0].get(), inHand);
        QCOMPARE(boxes.texts.size(), 3);
        QCOMPARE(page->list()->count(), 2);

        // Files added meanwhile wait for the next Start, which gives them the output folder.
        page->add_to_obj({m_wav});
        QCOMPARE(page->tasks.size(), size_t(3));
        QCOMPARE(page->tasks[0].get(), inHand);
        QCOMPARE(page->tasks[2]->getState(), int(TaskState::Waiting));
        QVERIFY(page->tasks[2]->outDir.empty());
        QCOMPARE(list->currentRow(), 2);
    }

    // First Start without models: the two boxes, no run; "去设置" hands over the engine.
    void firstStartWithoutModels()
    {
        auto page = pageWith({m_wav});
        QSignalSpy toSettings(page.get(),
                              &TaskListWidgetsClass::toSettingSpanelQtWidgetsClass_AVS_WIN_Sig);
        {
            BoxAnswerer boxes("去设置");
            page->run();
            QCOMPARE(boxes.texts,
                     (QStringList{"instrumental模型加载失败.\n背景音乐分离模型加载失败",
                                  "vocals模型加载失败.\n人声分离模型加载失败"}));
        }
        QVERIFY(!page->isRunning());
        QCOMPARE(toSettings.count(), 2);
        QCOMPARE(toSettings.at(0).at(0).value<AVS_MDXNet_ONNX_Strategy *>(), &page->engine);

        // A model named now is not read again: the boxes come back.
        useModels(model("identity", 256, 256));
        BoxAnswerer boxes;
        page->run();
        QCOMPARE(boxes.texts.size(), 2);
        QVERIFY(!page->isRunning());
        QCOMPARE(toSettings.count(), 2);

        // The gear button asks for the settings too.
        page->findChild<QPushButton *>("avs_setuppushButton")->click();
        QCOMPARE(toSettings.count(), 3);
    }

    // The menu of the selected rows: none without a selection; the reveal of the output files
    // of a task that produced nothing hands over an empty list; the state-only reset.
    void contextMenu()
    {
        auto page = pageWith({m_wav});
        TaskQListWidget *list = page->list();
        list->clearSelection();
        QVERIFY(!list->makeContextMenu());

        select(list, 0);
        std::unique_ptr<QMenu> menu(list->makeContextMenu());
        QVERIFY(menu);
        QStringList texts;
        QList<QAction *> actions;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator()) {
                texts << action->text();
                actions << action;
            }
        }
        QCOMPARE(texts, (QStringList{"显示源文件", "显示输出文件", "打开编辑器", "重置",
                                     "仅重置状态", "删除"}));
        m_revealed.clear();
        actions[0]->trigger();
        actions[1]->trigger();
        QCOMPARE(m_revealed, (QList<QStringList>{{m_wav}, {}}));

        AVS_Task &task = *page->tasks[0];
        task.set_stateError();
        task.inTimeMs = 100;
        task.setOutFiles({"/x/a.wav"});
        actions[4]->trigger();
        QCOMPARE(task.getState(), int(TaskState::Waiting));
        QCOMPARE(task.inTimeMs, 100);
        QCOMPARE(task.getOutFiles().size(), size_t(1));
        actions[3]->trigger();
        QCOMPARE(task.inTimeMs, 0);
        QCOMPARE(task.outTimeMs, task.durationMs);
        QVERIFY(task.getOutFiles().empty());
    }

    // Deleting a task closes its editor; shutting the page down closes the rest.
    void editorsFollowTheirTasks()
    {
        auto page = pageWith({m_wav, m_wav});
        TaskQListWidget *list = page->list();
        list->rowWidget(0)->openEditWin();
        list->rowWidget(1)->openEditWin();
        list->rowWidget(1)->openEditWin(); // raises the open one
        QCOMPARE(list->editors().count(), 2);
        QPointer<QWidget> first = list->editors().editorOf(page->tasks[0].get());
        QPointer<QWidget> second = list->editors().editorOf(page->tasks[1].get());

        select(list, 0);
        list->del();
        QTRY_VERIFY(first.isNull());
        QVERIFY(!second.isNull());
        // Rebuilding the rows leaves the editor open and registered.
        list->reloadData();
        QCOMPARE(list->editors().editorOf(page->tasks[0].get()), second.data());

        page->shutdown();
        QTRY_VERIFY(second.isNull());
    }
};

QTEST_MAIN(TestAvsPage)
#include "tst_avs_page.moc"
