#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "Globals.h"
#include "SvgIcon.h"

#include <QApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QMenuBar>
#include <QPalette>
#include <QUrl>

namespace {
const char *const kCurrentProperty = "current";

const QString kSloganStyleDarkText = QStringLiteral(
    "#label_4 {background-image: url(:/new/1_1image/Resource/image/bj.png); background-repeat: "
    "no-repeat; background-position: center;border-radius: 10px;box-shadow: 0px 2px 5px rgba(0, "
    "0, 0, 0.4);letter-spacing: 5px;color:#ffffff;}");
const QString kSloganStyleLightText = QStringLiteral(
    "#label_4 {background-image: url(:/new/1_1image/Resource/image/bj.png); background-repeat: "
    "no-repeat; background-position: center;border-radius: 10px;box-shadow: 0px 2px 5px rgba(0, "
    "0, 0, 0.4);letter-spacing: 5px;}");

void openWebPage(const std::string &address)
{
    QDesktopServices::openUrl(QUrl(QString::fromStdString(address), QUrl::TolerantMode));
}
} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    setWindowTitle(QString());

    const QColor iconColor("#0099cc");
    const QSize iconSize(25, 25);
    setSvgIcon(ui->avs_toolButton, ":/new/1_1image/Resource/image/tarnwick/1.1/waveform.svg",
               iconColor, iconSize);
    setSvgIcon(ui->home_toolButton, ":/new/1_1image/Resource/image/MIRAVO/house.svg", iconColor,
               iconSize);
    setSvgIcon(ui->setting_toolButton, ":/new/1_1image/Resource/image/MIRAVO/gearshape.svg",
               iconColor, iconSize);
    setSvgIcon(ui->toMoreTool_toolButton, ":/new/prefix1/Resource/image/tarnwick/link.svg",
               iconColor, (QSizeF(iconSize) * 0.7).toSize());
    setSvgIcon(ui->SR_toolButton, ":/new/1_1image/Resource/image/MIRAVO/SR_icon.svg", iconColor,
               iconSize);

    ui->home_toolButton->setProperty(kCurrentProperty, 0);
    ui->avs_toolButton->setProperty(kCurrentProperty, 1);
    ui->setting_toolButton->setProperty(kCurrentProperty, 2);
    ui->ffmpeg_toolButton->setProperty(kCurrentProperty, 4);
    ui->ffmpeg_toolButton->hide();
    ui->SR_toolButton->setProperty(kCurrentProperty, 5);
    ui->toMoreTool_toolButton->setProperty(kCurrentProperty, 100);

    m_buttons = {ui->home_toolButton, ui->avs_toolButton, ui->setting_toolButton,
                 ui->ffmpeg_toolButton, ui->SR_toolButton};

    connect(ui->home_toolButton, &QToolButton::clicked, this, &MainWindow::toHome_Wnd);

    ui->version_label->setText(QApplication::applicationVersion());

#ifdef Q_OS_MACOS
    // The application's default menu bar, shown while no window with its own is active.
    new QMenuBar(nullptr);
#endif

    applySloganStyle();
}

MainWindow::~MainWindow()
{
    delete ui;
}

void MainWindow::toHome_Wnd()
{
    ui->stackedWidget->setCurrentWidget(ui->home_Whm);
    setCurrentButton(0);
}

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
