/*
 * The audio-separation page. The constructor builds the form, gives the list the page's tasks, and
 * hands the shared page setup a new processor that points at the page's holder. probe admits a
 * file only when AVS_Task_QTtool::if_hasVideo accepts it, and then fills in the task's stems from
 * the settings. init_AVS_Strategy connects the engine to the loader and the stop flag once, and
 * loads the two models named in the settings. runProblem rejects a task before it runs.
 */
#include "TaskListWidgetsClass.h"

#include "AVS_TaskProcessor_QT.h"
#include "AVS_Task_QTtool.h"
#include "Globals.h"
#include "OutputFormat.h"
#include "TaskQListWidget.h"
#include "ui_TaskListWidgetsClass.h"

#include <QUrl>

TaskListWidgetsClass::TaskListWidgetsClass(QWidget *parent)
    : TaskPageOf<AVS_Task>(parent, QStringLiteral("avs_info/avs_outpath"))
    , engine(nullptr, nullptr)
    , ui(new Ui::TaskListWidgetsClass)
{
    ui->setupUi(this);
    ui->listWidget->addData(&tasks);
    auto *processor = new AVS_TaskProcessor_QT;
    // The holder is set before setUpPage receives the processor.
    processor->holder = &holder;
    setUpPage(formOf(ui), processor);
}

TaskListWidgetsClass::~TaskListWidgetsClass()
{
    // The worker points at the engine, the holder and the tasks: it ends first.
    shutdown();
    delete ui;
}

TaskQListWidget *TaskListWidgetsClass::list() const
{
    return ui->listWidget;
}

void TaskListWidgetsClass::requestSettings()
{
    emit toSettingSpanelQtWidgetsClass_AVS_WIN_Sig(&engine);
}

bool TaskListWidgetsClass::probe(AVS_Task &task, const QString &path)
{
    if (!AVS_Task_QTtool::if_hasVideo(task, QUrl::fromLocalFile(path)))
        return false;
    init_avsTask_obj(task);
    return true;
}

void TaskListWidgetsClass::init_avsTask_obj(AVS_Task &task)
{
    task.modelKind = 0;
    const QStringList list = settings.value(QSettings_KEY_AVS_OutType_list).toStringList();
    task.modelTypes.clear();
    // With no saved list, both stems are chosen. Otherwise the saved order is kept and unknown
    // names are skipped, so a list of only unknown names leaves modelTypes empty, which runProblem
    // then rejects.
    if (list.isEmpty()) {
        task.modelTypes = {Instrumental, Vocals};
        return;
    }
    for (const QString &entry : list) {
        if (entry == QLatin1String("Instrumental"))
            task.modelTypes.push_back(Instrumental);
        else if (entry == QLatin1String("Vocals"))
            task.modelTypes.push_back(Vocals);
    }
}

bool TaskListWidgetsClass::init_AVS_Strategy()
{
    // engine.loader is null only until the first call, so the wiring and the model loading happen
    // once; later calls only check the loads again.
    if (!engine.loader) {
        engine.loader = &loader;
        engine.stopFlag = &runControl.stopFlag;
        holder.strategy = &engine;
        const QString instrumental =
            settings.value(QSettings_KEY_AVS_Instrumental_selection_name).toString();
        const QString vocals = settings.value(QSettings_KEY_AVS_Vocals_selection_name).toString();
        engine.loadOxxnModel_Instrumental(instrumental.toUtf8().toStdString());
        engine.loadOxxnModel_Vocals(vocals.toUtf8().toStdString());
    }
    // A missing instrumental model only warns, while a missing vocals model warns and returns
    // false at once; the result is true only when both models loaded.
    if (!engine.isLoadModel(Instrumental))
        warnToSettings(tr("instrumental模型加载失败.\n") + tr("背景音乐分离模型加载失败"));
    if (!engine.isLoadModel(Vocals)) {
        warnToSettings(tr("vocals模型加载失败.\n") + tr("人声分离模型加载失败"));
        return false;
    }
    return engine.isLoadModel(Instrumental);
}

QString TaskListWidgetsClass::runProblem(const AVS_Task &task) const
{
    if (task.modelTypes.empty())
        return tr("错误!没有选择分离类型");
    // Equal times are rejected as well, because the range would be empty.
    if (task.inTimeMs >= task.outTimeMs)
        return tr("错误!开始时间必须早于结束时间");
    // A task that passes these checks is judged by its output format.
    return OutputFormat::problem(task);
}
