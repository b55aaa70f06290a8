/*
 * Builds the settings window, passes the audio engine through to its audio models page, and keeps
 * one unparented window in SETTINGSpanewin_OBJ for the show functions.
 */
#include "SettingSpanelQtWidgetsClass.h"

#include "AVS_SettingQtWidgetsClass.h"

SettingSpanelQtWidgetsClass *SETTINGSpanewin_OBJ = nullptr;

SettingSpanelQtWidgetsClass::SettingSpanelQtWidgetsClass(QWidget *parent)
    : QWidget(parent)
{
    ui.setupUi(this);
    // Index 2 is the third tab.
    ui.tabWidget->setCurrentIndex(2);
}

void SettingSpanelQtWidgetsClass::setAvsStrategy(AVS_MDXNet_ONNX_Strategy *strategy)
{
    ui.avs_setup_widget->avs_strategy = strategy;
}

AVS_MDXNet_ONNX_Strategy *SettingSpanelQtWidgetsClass::avsStrategy() const
{
    return ui.avs_setup_widget->avs_strategy;
}

void SHOW_SettingSpanelQtWidgetsClass_WIN(int)
{
    if (!SETTINGSpanewin_OBJ)
        SETTINGSpanewin_OBJ = new SettingSpanelQtWidgetsClass(nullptr);
    SETTINGSpanewin_OBJ->show();
}

// The window is shown first so that it exists before the strategy is handed to it.
void SHOW_SettingSpanelQtWidgetsClass_AVS_WIN(int value, AVS_MDXNet_ONNX_Strategy *strategy)
{
    SHOW_SettingSpanelQtWidgetsClass_WIN(value);
    SETTINGSpanewin_OBJ->setAvsStrategy(strategy);
}
