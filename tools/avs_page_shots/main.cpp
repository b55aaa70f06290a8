// Shows the audio-separation page with the given files dropped on it, then the editor of its
// last task, and photographs the screen after each with ImageMagick's `import -window root`.
//
//   avs_page_shots zh|en OUT_PREFIX FILE...

#include "AVS_TaskCustomItem.h"
#include "StartUp.h"
#include "TaskListWidgetsClass.h"
#include "TaskQListWidget.h"

#include <QApplication>
#include <QDebug>
#include <QDropEvent>
#include <QEventLoop>
#include <QMimeData>
#include <QProcess>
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
    page.shutdown();
    return 0;
}
