/*
 * The general settings page: its restore button empties the QSettings store named by
 * ORGANIZATION_Name and APPLICATION_Name and asks for a restart, or shows the store's file when it
 * cannot be written.
 */
#include "General_settings_Widgets.h"
#include "ui_General_settings_Widgets.h"

#include "Globals.h"

#include <QMessageBox>

General_settings_Widgets::General_settings_Widgets(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::General_settings_Widgets)
    , settings(ORGANIZATION_Name, APPLICATION_Name)
{
    ui->setupUi(this);
}

General_settings_Widgets::~General_settings_Widgets()
{
    delete ui;
}

bool General_settings_Widgets::restoreDefaults(QSettings &store)
{
    store.clear();
    // sync writes the cleared store out now, so status reports a failed write here rather than
    // later.
    store.sync();
    return store.status() == QSettings::NoError;
}

void General_settings_Widgets::on_restore_pushButton_clicked()
{
    QMessageBox box;
    if (restoreDefaults(settings)) {
        box.setText(tr("重置成功!请重启软件"));
    } else {
        box.setIcon(QMessageBox::Warning);
        box.setText(tr("重置失败!设置无法写入:") + "\n" + settings.fileName());
    }
    box.exec();
}
