#pragma once

#include <QSettings>
#include <QWidget>

namespace Ui {
class General_settings_Widgets;
}

// The general page of the settings window: restoring the default settings.
class General_settings_Widgets : public QWidget
{
    Q_OBJECT

public:
    explicit General_settings_Widgets(QWidget *parent = nullptr);
    ~General_settings_Widgets() override;

    // Empties the whole settings store; false when the store could not be written.
    static bool restoreDefaults(QSettings &store);

private slots:
    void on_restore_pushButton_clicked();

private:
    Ui::General_settings_Widgets *ui;
    QSettings settings;
};
