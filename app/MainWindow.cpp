/*
 * Builds the main window: a column of tool buttons, each tied to a page in a stacked widget, with
 * the button of the shown page highlighted. The constructor colours the SVG icons, tags each
 * button with a "current" number, adds the four page members to the stack, and connects buttons
 * and page signals to the switching slots. Every switch goes through setCurrentButton, which
 * restyles all listed buttons and titles the window after the matching one. shutdownPages runs
 * once, from closeEvent or the destructor: it takes the audio engine from the settings page and
 * shuts down the audio and super-resolution pages.
 */
#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "Globals.h"
#include "SvgIcon.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDesktopServices>
#include <QMenuBar>
#include <QPalette>
#include <QUrl>

namespace {
// Dynamic property on each tool button holding the number setCurrentButton compares against.
const char *const kCurrentProperty = "current";

// The same style as the light-text one, plus white text.
const QString kSloganStyleDarkText = QStringLiteral(
    "#label_4 {background-image: url(:/new/1_1image/Resource/image/bj.png); background-repeat: "
    "no-repeat; background-position: center;border-radius: 10px;box-shadow: 0px 2px 5px rgba(0, "
    "0, 0, 0.4);letter-spacing: 5px;color:#ffffff;}");
const QString kSloganStyleLightText = QStringLiteral(
    "#label_4 {background-image: url(:/new/1_1image/Resource/image/bj.png); background-repeat: "
    "no-repeat; background-position: center;border-radius: 10px;box-shadow: 0px 2px 5px rgba(0, "
    "0, 0, 0.4);letter-spacing: 5px;}");

// TolerantMode corrects common mistakes in the address instead of rejecting it.
void openWebPage(const std::string &address)
{
    QDesktopServices::openUrl(QUrl(QString::fromStdString(address), QUrl::TolerantMode));
}
} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
    , m_settingWnd(nullptr)
    , m_avsWnd(nullptr)
    , m_ffmpegWnd(nullptr)
    , m_srWnd(nullptr)
    , m_ffmpeg(nullptr)
{
    ui->setupUi(this);
    // Stays empty until the first page switch titles the window after its button.
    setWindowTitle(QString());

    const QColor iconColor("#0099cc");
    const QSize iconSize(25, 25);
    setSvgIcon(ui->avs_toolButton, ":/new/1_1image/Resource/image/tarnwick/1.1/waveform.svg",
               iconColor, iconSize);
    setSvgIcon(ui->home_toolButton, ":/new/1_1image/Resource/image/MIRAVO/house.svg", iconColor,
               iconSize);
    setSvgIcon(ui->setting_toolButton, ":/new/1_1image/Resource/image/MIRAVO/gearshape.svg",
               iconColor, iconSize);
    // The link button's icon is drawn at 70 percent of the others' size.
    setSvgIcon(ui->toMoreTool_toolButton, ":/new/prefix1/Resource/image/tarnwick/link.svg",
               iconColor, (QSizeF(iconSize) * 0.7).toSize());
    setSvgIcon(ui->SR_toolButton, ":/new/1_1image/Resource/image/MIRAVO/SR_icon.svg", iconColor,
               iconSize);

    // These numbers are what the switching slots pass to setCurrentButton, not stack indexes; 100
    // is passed by no slot.
    ui->home_toolButton->setProperty(kCurrentProperty, 0);
    ui->avs_toolButton->setProperty(kCurrentProperty, 1);
    ui->setting_toolButton->setProperty(kCurrentProperty, 2);
    ui->ffmpeg_toolButton->setProperty(kCurrentProperty, 4);
    // Hidden, but its page, connection and slot remain.
    ui->ffmpeg_toolButton->hide();
    ui->SR_toolButton->setProperty(kCurrentProperty, 5);
    ui->toMoreTool_toolButton->setProperty(kCurrentProperty, 100);

    // Only these buttons are restyled on a switch; the link button keeps the style setSvgIcon gave
    // it.
    m_buttons = {ui->home_toolButton, ui->avs_toolButton, ui->setting_toolButton,
                 ui->ffmpeg_toolButton, ui->SR_toolButton};

    // Appended after the form's pages; the slots switch by widget, so the resulting indexes do not
    // matter to them.
    ui->stackedWidget->addWidget(&m_avsWnd);
    ui->stackedWidget->addWidget(&m_srWnd);
    ui->stackedWidget->addWidget(&m_ffmpegWnd);
    ui->stackedWidget->addWidget(&m_settingWnd);

    connect(ui->home_toolButton, &QToolButton::clicked, this, &MainWindow::toHome_Wnd);
    connect(ui->avs_toolButton, &QToolButton::clicked, this, &MainWindow::toAvs_Wnd);
    connect(ui->SR_toolButton, &QToolButton::clicked, this, &MainWindow::toSR_Wnd);
    connect(ui->ffmpeg_toolButton, &QToolButton::clicked, this, &MainWindow::toffmpeg_Wnd);
    connect(ui->setting_toolButton, &QToolButton::clicked, this, &MainWindow::toSettingWnd);
    // The tool pages ask for their settings tab through these signals.
    connect(&m_avsWnd, &TaskListWidgetsClass::toSettingSpanelQtWidgetsClass_AVS_WIN_Sig, this,
            &MainWindow::toAvsSetting_Wnd);
    connect(&m_srWnd, &SR_TaskListUI_main::toSettingSpanelQtWidgetsClass_SR_WIN_Sig, this,
            &MainWindow::toSRSetting_Wnd);

    ui->version_label->setText(QApplication::applicationVersion());

#ifdef Q_OS_MACOS
    // The application's default menu bar, shown while no window with its own is active.
    new QMenuBar(nullptr);
#endif

    applySloganStyle();
}

MainWindow::~MainWindow()
{
    // Also covers a window destroyed without a close event; after closeEvent this call does
    // nothing.
    shutdownPages();
    delete ui;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Editors are windows of their own: they would keep the application running.
    shutdownPages();
    QMainWindow::closeEvent(event);
}

void MainWindow::shutdownPages()
{
    // The flag also makes toAvsSetting_Wnd stop handing the engine to the settings page.
    if (m_pagesShutDown)
        return;
    m_pagesShutDown = true;
    // The settings page lets go of the engine before the audio page shuts down.
    m_settingWnd.setAvsStrategy(nullptr);
    m_avsWnd.shutdown();
    m_srWnd.shutdown();
}

void MainWindow::toHome_Wnd()
{
    ui->stackedWidget->setCurrentWidget(ui->home_Whm);
    setCurrentButton(0);
}

void MainWindow::toAvs_Wnd()
{
    ui->stackedWidget->setCurrentWidget(&m_avsWnd);
    setCurrentButton(1);
}

void MainWindow::toSR_Wnd()
{
    ui->stackedWidget->setCurrentWidget(&m_srWnd);
    setCurrentButton(5);
}

void MainWindow::toffmpeg_Wnd()
{
    ui->stackedWidget->setCurrentWidget(&m_ffmpegWnd);
    setCurrentButton(4);
}

void MainWindow::toSettingWnd()
{
    ui->stackedWidget->setCurrentWidget(&m_settingWnd);
    setCurrentButton(2);
}

void MainWindow::toAvsSetting_Wnd(AVS_MDXNet_ONNX_Strategy *engine)
{
    // After shutdown the page has no run to load into; the engine is not handed out again.
    if (!m_pagesShutDown)
        m_settingWnd.setAvsStrategy(engine);
    // The tab is shown whether or not the engine was handed over.
    showSettingTab(m_settingWnd.ui.avs_st_tab);
}

void MainWindow::toSRSetting_Wnd(SR_TaskProcessor_QT *)
{
    // The processor is not used; only the tab is shown.
    showSettingTab(m_settingWnd.ui.sr_st_tab);
}

void MainWindow::showSettingTab(QWidget *tab)
{
    ui->stackedWidget->setCurrentWidget(&m_settingWnd);
    setCurrentButton(2);
    // The page is made current before its tab is chosen.
    m_settingWnd.ui.tabWidget->setCurrentWidget(tab);
}

// With no matching button, as for 100, every button gets the plain style and the title is left as
// it was.
void MainWindow::setCurrentButton(int current)
{
    m_currentButton = current;
    for (QToolButton *button : std::as_const(m_buttons)) {
        if (button->property(kCurrentProperty).toInt() == m_currentButton) {
            button->setStyleSheet(styleSheet02);
            setWindowTitle(button->text());
        } else {
            button->setStyleSheet(styleSheet01);
        }
    }
}

void MainWindow::applySloganStyle()
{
    // Dark text means a light appearance: the slogan is drawn white on its picture.
    const QColor text = QApplication::palette().color(QPalette::Current, QPalette::Text);
    // lightnessF runs from 0 to 1: black text gives 0 and white 1.
    if (text.lightnessF() < 0.5) {
        qDebug() << "深色";
        ui->label_4->setStyleSheet(kSloganStyleDarkText);
    } else {
        qDebug() << "浅色";
        ui->label_4->setStyleSheet(kSloganStyleLightText);
    }
}

void MainWindow::on_action_triggered()
{
    qDebug() << "点击";
    openWebPage(TO_URL_ABOUTUS);
}

void MainWindow::on_action_2_triggered()
{
    qDebug() << "点击";
    openWebPage(TO_URL_license);
}

void MainWindow::on_toMoreTool_toolButton_clicked()
{
    openWebPage(TO_URL_MoreAPP);
}
