#pragma once

#include "SR_Task.h"
#include "SR_TaskProcessor_QT.h"
#include "TaskPage.h"

#include <QSize>

#include <functional>
#include <memory>
#include <string>

class EncoderAnswers;
class SR_TaskQListWidget;

namespace Ui {
class SR_TaskListUI_main;
}

// The super-resolution page: the shared tool page with the upscaling worker, which owns its
// engine, the check that every Waiting task's model is there, and the check at Start that its
// upscaled picture can be written.
class SR_TaskListUI_main : public TaskPageOf<SR_Task>
{
    Q_OBJECT

public:
    explicit SR_TaskListUI_main(QWidget *parent = nullptr);
    ~SR_TaskListUI_main() override;

    // Start's model check: every Waiting task needs its model's ".bin" file.
    bool init_AVS_Strategy() override;
    void init_avsTask_obj(SR_Task &task);

    SR_TaskQListWidget *list() const;

    // The picture a video task is written at, as Start judges it: from its stored size, the
    // pixel shape and turn the probe found, its model's scale and its extension.
    static QSize writtenPicture(const SR_Task &task);

signals:
    void toSettingSpanelQtWidgetsClass_SR_WIN_Sig(SR_TaskProcessor_QT *processor);

protected:
    void requestSettings() override;
    bool probe(SR_Task &task, const QString &path) override;
    // Asks the encoders of the Waiting videos for their written sizes (EncoderTrial), each
    // question once in the run, so that runProblem and the engine find the answers kept.
    bool prepareRunCheck() override;
    QString runProblem(const SR_Task &task) const override;
    // Every task of the run carries the run's answers to the engine.
    void prepareRun(const std::string &folder, TaskWorker &worker) override;

private:
    // Why a video task's upscaled picture cannot be written: the output table's limits, then the
    // encoder of its extension for its source's depth, as answered in `answers` (or for the
    // process); ask runs the encoder's trial where no answer is kept yet, until stop() is true.
    // Empty for an image, or where the extension itself is refused.
    static QString pictureProblem(const SR_Task &task, EncoderAnswers *answers, bool ask,
                                  const std::function<bool()> &stop = {});

    Ui::SR_TaskListUI_main *ui;
    std::shared_ptr<EncoderAnswers> m_runAnswers; // of the last Start's check
};
