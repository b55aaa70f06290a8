// Shows every page of the main window, with tasks and an open editor, and photographs the
// whole screen after each step with ImageMagick's `import -window root`. Meant to run under
// Xvfb with an isolated HOME (tools/screenshots.sh sets both up). Exits with 1 when any picture
// could not be taken.
//
//   miravo_shots --lang zh|en --out FOLDER --media FOLDER
//
// The media folder holds song.wav, clip.mp4, picture.png, rec.ts (MPEG-TS, which the player
// cannot preview), clip.flv (H.264 in FLV, whose sound the player plays without its picture),
// picture.tga (an RLE TGA, which only ffmpeg reads), thin.mp4 (10-bit, so thin that its
// encoder refuses the upscaled size at Start) and slow-trial-ffmpeg (an ffmpeg whose trials of
// an encoder never answer, so that Start is seen checking).

#include "DropFiles.h"
#include "MainWindow.h"
#include "SR_settingqtwidgetsclass.h"
#include "StartUp.h"
#include "TaskPage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>
#include <QTranslator>

namespace {

QString g_outDir;
int g_shot = 0;
QStringList g_failed;

// Lets the window lay out, paint and finish probes, closing any message box that pops up.
void settle(int ms)
{
    QEventLoop loop;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            qInfo() << "closing box:" << modal->windowTitle();
            modal->close();
        }
    });
    closer.start(200);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void shoot(const QString &name)
{
    settle(700);
    const QString file =
        QDir(g_outDir).filePath(QString("%1-%2.png").arg(++g_shot, 2, 10, QChar('0')).arg(name));
    const int status = QProcess::execute("import", {"-window", "root", file});
    if (status == 0 && QFileInfo(file).size() > 0) {
        qInfo().noquote() << "shot" << file;
        return;
    }
    g_failed << file;
    qWarning().noquote() << "FAILED" << file
                         << (status == -2 ? "(ImageMagick's import could not be started)"
                                          : QString("(import ended with %1)").arg(status));
}

void click(QWidget &window, const char *name)
{
    if (auto *button = window.findChild<QAbstractButton *>(name))
        button->click();
    else
        qWarning() << "no button" << name;
}

// Opens the editor of a row of a page and photographs it, then closes it again.
void shootEditor(QWidget *page, const QString &name, int row = 0)
{
    const QList<QAbstractButton *> edits = page->findChildren<QAbstractButton *>("editpushButt");
    QAbstractButton *edit = edits.value(row);
    if (!edit) {
        qWarning() << "no row" << row << "to edit on" << page->objectName();
        return;
    }
    const QWidgetList before = QApplication::topLevelWidgets();
    edit->click();
    settle(1500);
    shoot(name);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !before.contains(w))
            w->close();
}

void run(MainWindow &window, const QString &media)
{
    auto *stack = window.findChild<QStackedWidget *>("stackedWidget");
    const QString song = QDir(media).filePath("song.wav");
    const QString clip = QDir(media).filePath("clip.mp4");
    const QString picture = QDir(media).filePath("picture.png");
    const QString stream = QDir(media).filePath("rec.ts");
    const QString flash = QDir(media).filePath("clip.flv");
    const QString tga = QDir(media).filePath("picture.tga");
    const QString thin = QDir(media).filePath("thin.mp4");

    shoot("home");

    click(window, "avs_toolButton");
    shoot("audio-empty");
    if (QWidget *page = stack->currentWidget(); page && page->objectName() != "home_Whm") {
        dropFiles(page, {song, clip, stream, flash});
        shoot("audio-tasks");
        shootEditor(page, "audio-editor");
        shootEditor(page, "audio-editor-no-preview", 2);
        shootEditor(page, "audio-editor-flv", 3);
    }

    click(window, "SR_toolButton");
    shoot("sr-empty");
    if (QWidget *page = stack->currentWidget(); page && page->objectName() != "home_Whm") {
        dropFiles(page, {picture, clip, stream, tga});
        shoot("sr-tasks");
        shootEditor(page, "sr-editor");
        shootEditor(page, "sr-editor-no-preview", 2);
        shootEditor(page, "sr-editor-tga", 3);
        // Start refuses the thin clip before any upscaling; its row tells why.
        const QList<QLabel *> before = page->findChildren<QLabel *>("state_label");
        dropFiles(page, {thin});
        settle(1500);
        const QList<QLabel *> states = page->findChildren<QLabel *>("state_label");
        click(*page, "runpushButton");
        settle(3000);
        for (QLabel *state : states) {
            if (!before.contains(state) && !state->toolTip().isEmpty())
                QToolTip::showText(state->mapToGlobal(QPoint(0, state->height())), state->toolTip(),
                                   state);
        }
        shoot("sr-start-refused");

        // Start checking a size with an encoder that does not answer, until Stop.
        auto *tasks = qobject_cast<TaskPage *>(page);
        for (int waited = 0; tasks && tasks->isRunning() && waited < 240; ++waited)
            settle(500);
        qputenv("MIRAVO_FFMPEG", QDir(media).filePath("slow-trial-ffmpeg").toLocal8Bit());
        dropFiles(page, {clip});
        settle(1500);
        QTimer::singleShot(1500, page, [page] {
            shoot("sr-start-checking");
            click(*page, "stoppushButton");
        });
        click(*page, "runpushButton");
        qunsetenv("MIRAVO_FFMPEG");
        shoot("sr-start-stopped");
    }

    click(window, "setting_toolButton");
    if (auto *tabs = stack->currentWidget()->findChild<QTabWidget *>("tabWidget")) {
        const char *names[] = {"settings-general", "settings-audio", "settings-sr"};
        for (int i = 0; i < tabs->count() && i < 3; ++i) {
            tabs->setCurrentIndex(i);
            shoot(names[i]);
        }
        // The box of an unpacking that finds the disk full, as the page shows it (not modal
        // here, so that settling leaves it open).
        if (auto *models = stack->currentWidget()->findChild<SR_settingqtwidgetsclass *>()) {
            QMessageBox box(
                QMessageBox::Warning, SR_settingqtwidgetsclass::tr("解压失败"),
                SR_settingqtwidgetsclass::diskFullText(models->modelFolder(), qint64(134) << 20),
                QMessageBox::Ok, models);
            box.setModal(false);
            box.show();
            shoot("settings-sr-disk-full");
        }
    } else {
        shoot("settings");
    }

    // The hidden button still answers a click.
    click(window, "ffmpeg_toolButton");
    shoot("ffmpeg-test");
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setApplicationVersion(QStringLiteral("1.1"));

    QCommandLineParser parser;
    parser.addOption({"lang", "zh or en", "lang", "zh"});
    parser.addOption({"out", "folder for the pictures", "out", "."});
    parser.addOption({"media",
                      "folder with song.wav, clip.mp4, picture.png, rec.ts, clip.flv, picture.tga, "
                      "thin.mp4, slow-trial-ffmpeg",
                      "media", "."});
    parser.process(app);

    g_outDir = parser.value("out");
    QDir().mkpath(g_outDir);
    QTranslator translator;
    const bool english = parser.value("lang") == "en";
    installInterfaceTranslator(translator, {english ? "en-US" : "zh-CN"});

    app.setWindowIcon(QIcon(QStringLiteral(":/new/1_1image/Resource/image/App Store-512@2x.png")));
    MainWindow window;
    window.move(0, 0);
    window.show();
    QTimer::singleShot(0, &app, [&] {
        run(window, parser.value("media"));
        window.close();
    });
    app.exec();
    if (g_failed.isEmpty())
        return 0;
    qWarning().noquote() << g_failed.size() << "of" << g_shot << "pictures failed";
    return 1;
}
