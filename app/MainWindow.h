#pragma once

#include "FFMPEGTest.h"
#include "FFMPEG_Strategy.h"
#include "SR_TaskListUI_main.h"
#include "SettingSpanelQtWidgetsClass.h"
#include "TaskListWidgetsClass.h"

#include <QList>
#include <QMainWindow>

class AVS_MDXNet_ONNX_Strategy;
class QToolButton;
class SR_TaskProcessor_QT;
QT_BEGIN_NAMESPACE
namespace Ui {
class MainWindow;
}
QT_END_NAMESPACE

// The one top-level window: a column of tool buttons beside a stack of pages. Index 0 is the
// home page of the form; the audio-separation page, the super-resolution page, the ffmpeg test
// page and the settings window follow at 1 to 4. The window holds them by value.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void toHome_Wnd();
    void toAvs_Wnd();
    void toSR_Wnd();
    void toffmpeg_Wnd();
    void toSettingWnd();
    // The tool pages' requests for their settings tab. The audio page hands over its engine,
    // into which the audio models page then loads models.
    void toAvsSetting_Wnd(AVS_MDXNet_ONNX_Strategy *engine);
    void toSRSetting_Wnd(SR_TaskProcessor_QT *processor);

    // Closes the editors, stops both tools (children killed) and ends both worker threads, and
    // takes the engine back from the settings window. Runs when the window closes, and at the
    // latest before any page is destroyed; later calls do nothing.
    void shutdownPages();
    // Highlights the buttons whose "current" property equals the value and titles the window.
    void setCurrentButton(int current);
    int currentButton() const { return m_currentButton; }

private slots:
    void on_action_triggered();
    void on_action_2_triggered();
    void on_toMoreTool_toolButton_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void applySloganStyle();
    void showSettingTab(QWidget *tab);

    Ui::MainWindow *ui;
    int m_currentButton = 0;
    QList<QToolButton *> m_buttons;

    // The pages, built in this order before the form; destroyed before the stacked widget.
    SettingSpanelQtWidgetsClass m_settingWnd;
    TaskListWidgetsClass m_avsWnd;
    FFMPEGTest m_ffmpegWnd;
    SR_TaskListUI_main m_srWnd;
    FFMPEG_Strategy m_ffmpeg; // nothing runs it
    bool m_pagesShutDown = false;
};
