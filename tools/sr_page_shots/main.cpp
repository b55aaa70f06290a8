// Shows the super-resolution page or its editor with sample tasks until killed.
//
//   sr_page_shots page|empty|editor zh|en <work folder>
//
// "page": an image and a video task (the video shown running); "empty": the drop area;
// "editor": a finished image task with its 4x result beside the source; "videoeditor": a video
// task with its range.

#include "FFMPEG_Strategy.h"
#include "Globals.h"
#include "SR_Task.h"
#include "SR_TaskListUI_main.h"
#include "SR_TaskQListWidget.h"
#include "SR_editQtWidgets.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QSettings>
#include <QTranslator>

namespace {
// Fills a diagonal blue-to-amber gradient and draws a white ellipse over the middle 40% of the
// width and 60% of the height. The pen width scales with the image width, so 320 pixels wide gives
// an 8-pixel stroke, and the 320x180 source and the 1280x720 result look alike at different sizes.
QImage samplePicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(30, 90, 160));
    gradient.setColorAt(1, QColor(240, 180, 60));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(Qt::white, width / 40.0));
    painter.drawEllipse(QRectF(width * 0.3, height * 0.2, width * 0.4, height * 0.6));
    return image;
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Mode, language and work folder are all required; with fewer arguments the program exits with
    // status 2 before any window opens.
    if (args.size() < 4)
        return 2;
    const QString mode = args[1];
    QTranslator translator;
    // Only "en" loads a translation; any other language value, or a failed load, leaves the
    // untranslated strings.
    if (args[2] == "en" && translator.load(":/i18n/translations/MIRAVO_es_US.qm"))
        QApplication::installTranslator(&translator);
    const QDir work(args[3]);
    work.mkpath(".");

    QSettings settings(ORGANIZATION_Name, APPLICATION_Name);
    const QString models = work.filePath("models");
    QDir().mkpath(models);
    // Creates empty .bin and .param files for both model names, so the model folder holds a pair
    // for each; nothing is written into them.
    for (const char *name : {"realesrgan-x4plus", "realesr-animevideov3-x3"}) {
        for (const char *suffix : {".bin", ".param"}) {
            QFile file(models + "/" + name + suffix);
            file.open(QIODevice::WriteOnly);
        }
    }
    // These values go into the application's persistent settings, so they outlast this run.
    settings.setValue(QSettings_KEY_SR_model_save_path, models);
    settings.setValue(QSettings_KEY_SR01_selection_model_name, "realesrgan-x4plus");
    settings.setValue("sr_info/sr_outpath", work.filePath("out"));
    QDir().mkpath(work.filePath("out"));

    const QString picture = work.filePath("harbour.png");
    samplePicture(320, 180).save(picture);

    const QString video = work.filePath("street.mp4");
    // Generates a 3-second 320x180 test pattern at 30 fps with a 440 Hz tone, encoded as
    // H.264/AAC; "-y" overwrites an earlier file, and the exit status is not checked.
    QProcess::execute(FFMPEG_Strategy::defaultFfmpegPath(),
                      {"-y", "-loglevel", "error", "-f", "lavfi", "-i",
                       "testsrc=size=320x180:rate=30:duration=3", "-f", "lavfi", "-i",
                       "sine=frequency=440:duration=3", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                       "-c:a", "aac", video});

    if (mode == "videoeditor") {
        auto *task = new SR_Task;
        task->mediaType = TaskMediaType::Video;
        task->setName("street");
        task->setUrl(video.toStdString());
        task->outSuffix = "mp4";
        task->modelName = "realesr-animevideov3-x3";
        task->durationMs = 3000;
        // The range is 500 ms to 2500 ms within the 3000 ms duration, which leaves 2 seconds
        // selected.
        task->inTimeMs = 500;
        task->outTimeMs = 2500;
        task->set_stateWaiting();
        auto *editor = new SR_editQtWidgets;
        editor->set_mytask(task);
        editor->show();
        editor->move(20, 20);
        return app.exec();
    }

    if (mode == "editor") {
        auto *task = new SR_Task;
        task->mediaType = TaskMediaType::Image;
        task->setName("harbour");
        task->setUrl(picture.toStdString());
        task->outSuffix = "png";
        task->modelName = "realesrgan-x4plus";
        // The task passes through the started state before it is set to finished.
        task->set_stateStart();
        task->set_stateFinished();
        // The result is four times the 320x180 source in each dimension, which gives 1280x720.
        const QString result = work.filePath("out/harbour.png");
        samplePicture(1280, 720).save(result);
        task->setOutFiles({result.toStdString()});
        auto *editor = new SR_editQtWidgets;
        editor->set_mytask(task);
        editor->show();
        editor->move(20, 20);
        // The four zoom-out clicks come after show(), so they act on the visible editor.
        for (int i = 0; i < 4; ++i)
            editor->ui.zoom_out_pushButton->click();
        return app.exec();
    }

    auto *page = new SR_TaskListUI_main;
    page->resize(1006, 747);
    page->move(20, 20);
    page->show();
    // Any mode other than "page", "editor" or "videoeditor", such as "empty", shows the page with
    // no tasks.
    if (mode == "page") {
        page->add_to_obj({picture, video});
        // Only when both files became tasks is the second one marked started with progress 0.42.
        if (page->tasks.size() == 2) {
            page->tasks[1]->set_stateStart();
            page->tasks[1]->setProgress(0.42);
        }
        // Refreshes the child named "listWidget" so the state and progress set above are shown;
        // findChild gives null if no such child exists.
        page->findChild<SR_TaskQListWidget *>("listWidget")->updataUI();
    }
    return app.exec();
}
