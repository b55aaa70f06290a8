// Shows the audio-separation page with the given files dropped on it, then the editor of its
// last task, and photographs the screen after each with ImageMagick's `import -window root`.
//
//   avs_page_shots zh|en OUT_PREFIX FILE...
//
// With AVS_SHOTS_MODEL naming a separation model, it then runs the tasks and photographs the
// page during and after the run.

#include "AVS_TaskCustomItem.h"
#include "Globals.h"
#include "StartUp.h"
#include "TaskListWidgetsClass.h"
#include "TaskQListWidget.h"

#include <QApplication>
#include <QDebug>
#include <QDropEvent>
#include <QEventLoop>
#include <QMimeData>
#include <QProcess>
#include <QSettings>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

namespace {
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void shoot(const QString &file)
{
    settle(1500);
    const int status = QProcess::execute("import", {"-window", "root", file});
    qInfo().noquote() << (status == 0 ? "shot" : "FAILED") << file;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        qWarning() << "usage: avs_page_shots zh|en OUT_PREFIX FILE...";
        return 2;
    }
    QTranslator translator;
    installInterfaceTranslator(translator, {args[1] == "en" ? "en-US" : "zh-CN"});

    TaskListWidgetsClass page;
    page.resize(900, 640);
    page.move(20, 20);
    page.show();
    shoot(args[2] + "-empty.png");

    QMimeData data;
    QList<QUrl> urls;
    for (const QString &path : args.mid(3))
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &drop);
    shoot(args[2] + "-page.png");

    if (page.tasks.empty())
        return 1;
    page.list()->rowWidget(int(page.tasks.size()) - 1)->openEditWin();
    QWidget *editor = page.list()->editors().editorOf(page.tasks.back().get());
    if (editor)
        editor->move(700, 200);
    shoot(args[2] + "-editor.png");
    if (editor)
        editor->close();

    // A run with the model named in AVS_SHOTS_MODEL: one picture while it runs, one at the end.
    const QString model = qEnvironmentVariable("AVS_SHOTS_MODEL");
    if (!model.isEmpty()) {
        QSettings settings(ORGANIZATION_Name, APPLICATION_Name);
        settings.setValue(QSettings_KEY_AVS_Instrumental_selection_name, model);
        settings.setValue(QSettings_KEY_AVS_Vocals_selection_name, model);
        page.run();
        while (page.isRunning() && page.tasks[0]->getProgress() < 0.3)
            settle(50);
        shoot(args[2] + "-running.png");
        while (page.isRunning())
            settle(100);
        shoot(args[2] + "-finished.png");
        for (const auto &task : page.tasks) {
            for (const std::string &file : task->getOutFiles())
                qInfo().noquote() << "written" << QString::fromStdString(file);
        }
    }
    page.shutdown();
    return 0;
}
