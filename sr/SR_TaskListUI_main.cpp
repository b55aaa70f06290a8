/*
 * Drives the upscaling page. At Start it checks that every Waiting task's model file exists. It
 * then has each Waiting video's encoder answer for its upscaled size, once per run, and hands
 * those answers to every task. The per-task check reads the kept answers, and the worker's engine
 * reads the same shared object, which the tasks carry.
 */
#include "SR_TaskListUI_main.h"

#include "AVS_Task_QTtool.h"
#include "EncoderTrial.h"
#include "FFMPEG_Strategy.h"
#include "OutputFormat.h"
#include "SR_ESRGAN_ncnn_Strategy.h"
#include "SR_TaskQListWidget.h"
#include "SR_VideoOutput.h"
#include "ui_SR_TaskListUI_main.h"

#include <QDebug>
#include <QFile>
#include <QSet>
#include <QUrl>

SR_TaskListUI_main::SR_TaskListUI_main(QWidget *parent)
    : TaskPageOf<SR_Task>(parent, QStringLiteral("sr_info/sr_outpath"))
    , ui(new Ui::SR_TaskListUI_main)
{
    ui->setupUi(this);
    // The list widget points at the page's own task vector, so rows follow the tasks the page adds
    // or removes.
    ui->listWidget->addData(&tasks);
    // The worker reads the page's stop flag through a pointer, so the worker has to end before the
    // page does.
    setUpPage(formOf(ui), new SR_TaskProcessor_QT(nullptr, &runControl.stopFlag));
}

SR_TaskListUI_main::~SR_TaskListUI_main()
{
    // The worker points at the tasks and the stop flag: it ends first.
    shutdown();
    delete ui;
}

SR_TaskQListWidget *SR_TaskListUI_main::list() const
{
    return ui->listWidget;
}

void SR_TaskListUI_main::requestSettings()
{
    // When the worker is not an SR_TaskProcessor_QT, the cast yields null and the signal carries
    // null.
    emit toSettingSpanelQtWidgetsClass_SR_WIN_Sig(qobject_cast<SR_TaskProcessor_QT *>(worker()));
}

bool SR_TaskListUI_main::probe(SR_Task &task, const QString &path)
{
    return AVS_Task_QTtool::SR_if_hasVideo(task, QUrl::fromLocalFile(path));
}

void SR_TaskListUI_main::init_avsTask_obj(SR_Task &) {}

bool SR_TaskListUI_main::init_AVS_Strategy()
{
    bool failed = false;
    for (const std::shared_ptr<SR_Task> &task : tasks) {
        if (task->getState() != TaskState::Waiting)
            continue;
        QString modelFile;
        {
            // The lock keeps an edit from changing the folder or the name while the path is being
            // built.
            const auto lock = task->lockInputs();
            // For example, a folder "/models" and a name "x4" give "/models/x4.bin".
            modelFile = task->modelDir + "/" + task->modelName + ".bin";
        }
        if (QFile::exists(modelFile))
            continue;
        qDebug() << "文件不存在";
        // Only a task still Waiting: one the worker has just taken is left to the worker.
        int waiting = TaskState::Waiting;
        if (task->state.compare_exchange_strong(waiting, TaskState::Error))
            task->setOutInfo(tr("模型文件没有找到").toStdString());
        // Each failing task is redrawn as soon as it is marked, and the loop carries on so every
        // missing model gets marked.
        list()->updataUI();
        failed = true;
    }
    if (!failed)
        return true;
    // A single warning follows the loop, no matter how many tasks failed.
    warnToSettings(tr("错误!模型文件未设置好,不能进行继续.") + "\n" +
                   tr("需要去设置模型文件路径,然后重新添加文件."));
    return false;
}

bool SR_TaskListUI_main::prepareRunCheck()
{
    // Each Start begins with fresh answers, so nothing from an earlier run is reused.
    m_runAnswers = std::make_shared<EncoderAnswers>();
    // The list may change while a trial runs: its own copy is walked.
    std::vector<SR_Task> judged;
    QSet<const TaskBasis *> shown;
    for (const std::shared_ptr<SR_Task> &task : tasks) {
        // The task is copied under its lock, and the trials run on the copies without holding any
        // lock.
        const auto lock = task->lockInputs();
        if (task->getState() != TaskState::Waiting || task->mediaType != TaskMediaType::Video)
            continue;
        judged.push_back(*task);
        shown.insert(task.get());
    }
    list()->showChecking(shown);
    for (const SR_Task &inputs : judged) {
        // With ask set, an encoder trial runs wherever no answer is kept yet. The trial ends early
        // once checkStopped is true.
        pictureProblem(inputs, m_runAnswers.get(), true, [this] { return checkStopped(); });
        if (checkStopped())
            return false;
    }
    return true;
}

void SR_TaskListUI_main::prepareRun(const std::string &folder, TaskWorker &worker)
{
    // Every task gets the run's answers, not only the Waiting ones.
    for (const std::shared_ptr<SR_Task> &task : tasks) {
        const auto lock = task->lockInputs();
        task->encoderAnswers = m_runAnswers;
    }
    TaskPageOf<SR_Task>::prepareRun(folder, worker);
}

QString SR_TaskListUI_main::runProblem(const SR_Task &task) const
{
    // A video cut from 5000 ms to 5000 ms, or one that ends earlier than it starts, is refused.
    if (task.mediaType == TaskMediaType::Video && task.inTimeMs >= task.outTimeMs)
        return tr("错误!开始时间必须早于结束时间");
    const QString problem = OutputFormat::problem(task);
    if (!problem.isEmpty())
        return problem;
    // The engine checks the cut frames again, as they are shown.
    const QString pictureRefused = pictureProblem(task, task.encoderAnswers.get(), false);
    if (pictureRefused.isEmpty())
        return {};
    return tr("错误!无法写出视频") + ", " + pictureRefused;
}

namespace {
// A video's picture as the probe found it.
SR_VideoSource foundPicture(const SR_Task &task)
{
    SR_VideoSource found;
    found.size = task.mediaSize;
    found.pixelAspectNum = task.pixelAspectNum;
    found.pixelAspectDen = task.pixelAspectDen;
    found.rotation = task.rotation;
    return found;
}
} // namespace

QSize SR_TaskListUI_main::writtenPicture(const SR_Task &task)
{
    return SR_VideoOutput::writtenSize(QString::fromStdString(task.outSuffix), foundPicture(task),
                                       SR_ESRGAN_ncnn_Strategy::modelScale(task.modelName));
}

QString SR_TaskListUI_main::pictureProblem(const SR_Task &task, EncoderAnswers *answers, bool ask,
                                           const std::function<bool()> &stop)
{
    // An image, a task with no probed size, or one whose format is already refused yields no
    // picture problem. The format problem is reported above on its own.
    if (task.mediaType != TaskMediaType::Video || !task.mediaSize.isValid() ||
        !OutputFormat::problem(task).isEmpty())
        return {};
    const QString suffix = QString::fromStdString(task.outSuffix);
    const EncoderTrial encoder = SR_VideoOutput::encoderTrial(FFMPEG_Strategy::defaultFfmpegPath(),
                                                              suffix, task.deepPicture);
    return SR_VideoOutput::sourceProblem(
        suffix, foundPicture(task), SR_ESRGAN_ncnn_Strategy::modelScale(task.modelName),
        task.deepPicture, [&](const QSize &picture) {
            // The same encoder is used either way, chosen from the extension and whether the
            // picture is deep.
            return ask ? encoder.ask(picture, stop, answers) : encoder.known(picture, answers);
        });
}
