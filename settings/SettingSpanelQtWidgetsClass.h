#pragma once

#include "ui_SettingSpanelQtWidgetsClass.h"

#include <QWidget>

class AVS_MDXNet_ONNX_Strategy;
class AVS_SettingQtWidgetsClass;
class General_settings_Widgets;
class SR_settingqtwidgetsclass;

// The settings window: general page, audio models page and super-resolution models page in
// three tabs; the super-resolution tab is current when the window is built.
class SettingSpanelQtWidgetsClass : public QWidget
{
    Q_OBJECT

public:
    explicit SettingSpanelQtWidgetsClass(QWidget *parent = nullptr);

    General_settings_Widgets *generalPage() { return ui.widget_2; }
    AVS_SettingQtWidgetsClass *audioModelsPage() { return ui.avs_setup_widget; }
    SR_settingqtwidgetsclass *srModelsPage() { return ui.widget; }

    // Hands the audio page's engine to the audio models page (not owned; may be null).
    void setAvsStrategy(AVS_MDXNet_ONNX_Strategy *strategy);
    AVS_MDXNet_ONNX_Strategy *avsStrategy() const;
    // Makes the audio models tab or the super-resolution models tab current.
    void showAudioModelsTab() { ui.tabWidget->setCurrentWidget(ui.avs_st_tab); }
    void showSrModelsTab() { ui.tabWidget->setCurrentWidget(ui.sr_st_tab); }

    Ui::SettingSpanelQtWidgetsClassClass ui;
};

// A settings window of its own, made on the first call; nothing in the application uses them.
extern SettingSpanelQtWidgetsClass *SETTINGSpanewin_OBJ;
void SHOW_SettingSpanelQtWidgetsClass_WIN(int);
void SHOW_SettingSpanelQtWidgetsClass_AVS_WIN(int, AVS_MDXNet_ONNX_Strategy *strategy);
