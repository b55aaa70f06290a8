#include "SR_TaskListUI_main.h"

#include "AVS_Task_QTtool.h"
#include "ChildWait.h"
#include "FFMPEG_Strategy.h"
#include "OutputFormat.h"
#include "SR_ESRGAN_ncnn_Strategy.h"
#include "SR_TaskQListWidget.h"
#include "SR_VideoOutput.h"
#include "ui_SR_TaskListUI_main.h"

#include <QDebug>
#include <QFile>
#include <QUrl>

SR_TaskListUI_main::SR_TaskListUI_main(QWidget *parent)
    : TaskPageOf<SR_Task>(parent, QStringLiteral("sr_info/sr_outpath"))
    , ui(new Ui::SR_TaskListUI_main)
{
    ui->setupUi(this);
    ui->listWidget->addData(&tasks);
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
            const auto lock = task->lockInputs();
            modelFile = task->modelDir + "/" + task->modelName + ".bin";
        }
        if (QFile::exists(modelFile))
            continue;
        qDebug() << "文件不存在";
        // Only a task still Waiting: one the worker has just taken is left to the worker.
        int waiting = TaskState::Waiting;
        if (task->state.compare_exchange_strong(waiting, TaskState::Error))
            task->setOutInfo(tr("模型文件没有找到").toStdString());
        list()->updataUI();
        failed = true;
    }
    if (!failed)
        return true;
    warnToSettings(tr("错误!模型文件未设置好,不能进行继续.") + "\n" +
                   tr("需要去设置模型文件路径,然后重新添加文件."));
    return false;
}

bool SR_TaskListUI_main::prepareRunCheck()
{
    // Closing the window, or quitting, ends the trial that runs.
    const ChildWait::WindowScope closing(this);
    // The list may change while a trial runs: its own copy is walked.
    const SR_TaskList walked = tasks;
    for (const std::shared_ptr<SR_Task> &task : walked) {
        SR_Task inputs;
        {
            const auto lock = task->lockInputs();
            if (task->getState() != TaskState::Waiting)
                continue;
            inputs = *task;
        }
        pictureProblem(inputs, true);
        if (closing.interrupted())
            return false;
    }
    return true;
}

QString SR_TaskListUI_main::runProblem(const SR_Task &task) const
{
    if (task.mediaType == TaskMediaType::Video && task.inTimeMs >= task.outTimeMs)
        return tr("错误!开始时间必须早于结束时间");
    const QString problem = OutputFormat::problem(task);
    if (!problem.isEmpty())
        return problem;
    // The engine checks the cut frames again, as they are shown.
    const QString pictureRefused = pictureProblem(task, false);
    if (pictureRefused.isEmpty())
        return {};
    return tr("错误!无法写出视频") + ", " + pictureRefused;
}

QString SR_TaskListUI_main::pictureProblem(const SR_Task &task, bool ask)
{
    if (task.mediaType != TaskMediaType::Video || !task.mediaSize.isValid() ||
        !OutputFormat::problem(task).isEmpty())
        return {};
    const QString suffix = QString::fromStdString(task.outSuffix);
    const EncoderTrial encoder = SR_VideoOutput::encoderTrial(FFMPEG_Strategy::defaultFfmpegPath(),
                                                              suffix, task.deepPicture);
    return SR_VideoOutput::sizeProblem(
        suffix, task.mediaSize, SR_ESRGAN_ncnn_Strategy::modelScale(task.modelName), 1, 1,
        task.deepPicture,
        [&](const QSize &picture) { return ask ? encoder.ask(picture) : encoder.known(picture); });
}
