#pragma once

#include "TaskEditorWindow.h"
#include "ui_SR_editQtWidgets.h"

#include <QString>

class QGraphicsPixmapItem;
class QGraphicsScene;
class SR_Task;

// Editor of one upscaling task: the shared video range with player and marks, or the source
// picture with the result beside it; model, output format and zoom.
class SR_editQtWidgets : public TaskEditorWindow
{
    Q_OBJECT

public:
    explicit SR_editQtWidgets(QWidget *parent = nullptr);

    bool set_mytask(SR_Task *task);
    void init_SR01_model_selection_name();
    void set_SR01_models_scaled();
    void init_Video_image_OutType();
    void set_default_Models_Type_list();

    // Pictures larger than this many pixels are read scaled down and drawn at their own size.
    static qint64 maxPicturePixels;

    Ui::SR_editQtWidgets ui;
    QGraphicsScene *scene = nullptr;
    QGraphicsPixmapItem *sourceItem = nullptr;
    QGraphicsPixmapItem *resultItem = nullptr;
    SR_Task *mytask = nullptr; // not owned
    QString modelFolder;       // the folder the model list was read from

protected:
    bool handleEditorKey(QKeyEvent *event) override;
    void taskClosed() override;

private:
    void myInIt(SR_Task *task);
    void zoom(double factor);
};
