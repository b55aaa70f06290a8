#pragma once

#include <QList>
#include <QMainWindow>

class QToolButton;
QT_BEGIN_NAMESPACE
namespace Ui {
class MainWindow;
}
QT_END_NAMESPACE

// The one top-level window: a column of tool buttons beside a stack of pages.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void toHome_Wnd();
    // Highlights the buttons whose "current" property equals the value and titles the window.
    void setCurrentButton(int current);
    int currentButton() const { return m_currentButton; }

private slots:
    void on_action_triggered();
    void on_action_2_triggered();
    void on_toMoreTool_toolButton_clicked();

private:
    void applySloganStyle();

    Ui::MainWindow *ui;
    int m_currentButton = 0;
    QList<QToolButton *> m_buttons;
};
