#pragma once

#include "AVS_MDXNet_ONNX_Strategy.h"
#include "AVS_QTLoaderFile.h"
#include "AVS_TaskProcessor.h"
#include "TaskPage.h"

class AVS_TaskProcessor_QT;
class TaskQListWidget;

namespace Ui {
class TaskListWidgetsClass;
}

// The audio-separation page: the shared tool page with the separation engine, its loader and
// the two models it loads on the first Start.
class TaskListWidgetsClass : public TaskPageOf<AVS_Task>
{
    Q_OBJECT

public:
    explicit TaskListWidgetsClass(QWidget *parent = nullptr);
    ~TaskListWidgetsClass() override;

    bool init_AVS_Strategy() override;
    void init_avsTask_obj(AVS_Task &task);

    TaskQListWidget *list() const;

    AVS_TaskProcessor holder;
    AVS_QTLoaderFile loader;
    AVS_MDXNet_ONNX_Strategy engine;

signals:
    void toSettingSpanelQtWidgetsClass_AVS_WIN_Sig(AVS_MDXNet_ONNX_Strategy *engine);

protected:
    void requestSettings() override;
    bool probe(AVS_Task &task, const QString &path) override;
    QString runProblem(const AVS_Task &task) const override;

private:
    Ui::TaskListWidgetsClass *ui;
};
