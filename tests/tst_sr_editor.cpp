/*
 * Drives the super-resolution task row, editor window and task list widget directly, building
 * SR_Task objects with makeTask and finding widgets by object name through child. Each test
 * function gets a fresh temporary folder in init, and cleanup clears the application's QSettings
 * and restores the static SR_editQtWidgets::maxPicturePixels, which some tests lower, so no
 * setting crosses from one test to the next. Pictures come from TestFixtures, and the shutdown
 * test points MIRAVO_FFMPEG at a script that never finishes, so the editor's wait for a decode can
 * be interrupted.
 */
#include "FileRevealer.h"
#include "Globals.h"
#include "MainWindow.h"
#include "MyImageIcon.h"
#include "SR_Task.h"
#include "SR_TaskCustomItem.h"
#include "SR_TaskListUI_main.h"
#include "SR_TaskQListWidget.h"
#include "SR_editQtWidgets.h"
#include "TaskEditorRegistry.h"
#include "TestFixtures.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include <memory>

namespace {

// Builds a waiting task named after the file's base name, with media size 64x36 and the given
// output suffix; it is shared because SR_TaskList holds its tasks as shared pointers.
std::shared_ptr<SR_Task> makeTask(int mediaType, const QString &url, const std::string &suffix)
{
    auto task = std::make_shared<SR_Task>();
    task->mediaType = mediaType;
    task->setName(QFileInfo(url).baseName().toStdString());
    task->setUrl(url.toStdString());
    task->outSuffix = suffix;
    task->mediaSize = QSize(64, 36);
    task->set_stateWaiting();
    return task;
}

// qFatal stops the whole run when no child has that object name, so a renamed widget fails by name
// instead of through a null dereference.
template<typename T> T *child(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

} // namespace

// The super-resolution row, editor and task list, without waiting for real playback.
class TestSrEditor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rowShowsTheState_data();
    void rowShowsTheState();
    void finishedImageShowsResultBesideSource_data();
    void finishedImageShowsResultBesideSource();
    void largePhotoResultIsReadScaled();
    void photosShowAsViewersShowThem_data();
    void photosShowAsViewersShowThem();
    void modelListAndPick();
    void outputTypeClicks();
    void zoomKeysAndImageRows();
    void durationZeroChangesNothing();
    void editorsBelongToTheirTask();
    void closeDuringThePictureDecode_data();
    void closeDuringThePictureDecode();
    void listDeletesAndResets();
    void contextMenuRevealsFiles();

private:
    std::unique_ptr<QTemporaryDir> m_root;
    // maxPicturePixels is static and some tests lower it; the value at construction is kept here
    // and put back in cleanup.
    const qint64 m_maxPicturePixels = SR_editQtWidgets::maxPicturePixels;
};

void TestSrEditor::init()
{
    // init runs before every test function, so each one works in an empty folder of its own.
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
}

void TestSrEditor::cleanup()
{
    // Removes whatever the tests or editors wrote, such as the model folder key, before the next
    // test reads the settings.
    QSettings(ORGANIZATION_Name, APPLICATION_Name).clear();
    SR_editQtWidgets::maxPicturePixels = m_maxPicturePixels;
    m_root.reset();
}

void TestSrEditor::rowShowsTheState_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("dot");
    QTest::addColumn<bool>("bar");
    QTest::addColumn<QString>("tooltip");

    // States 0 to 5 as stored in task.state; only the running state shows the progress bar, and
    // only the error state shows the task's out info as tooltip.
    QTest::newRow("not set") << 0 << "未知状态"
                             << "unset" << false << "";
    QTest::newRow("waiting") << 1 << "读取"
                             << "waiting" << false << "";
    QTest::newRow("running") << 2 << "运行中"
                             << "running" << true << "";
    QTest::newRow("finished") << 3 << "完成"
                              << "finished" << false << "";
    QTest::newRow("cancel") << 4 << "取消"
                            << "cancel" << false << "";
    QTest::newRow("error") << 5 << "错误"
                           << "error" << false << "模型文件没有找到";
}

void TestSrEditor::rowShowsTheState()
{
    QFETCH(int, state);
    QFETCH(QString, text);
    QFETCH(QString, dot);
    QFETCH(bool, bar);
    QFETCH(QString, tooltip);

    SR_Task task;
    task.setName("holiday");
    task.mediaType = TaskMediaType::Image;
    task.mediaSize = QSize(640, 360);
    task.modelName = "realesrgan-x4plus";
    task.outSuffix = "png";
    task.state.store(state);
    // 42.6 percent must show as 42 on the bar, so the fraction is cut down, not rounded to 43.
    task.setProgress(0.426);
    task.setOutInfo("模型文件没有找到");
    SR_TaskCustomItem row(&task, 0);
    row.show();

    QCOMPARE(child<QLabel>(&row, "name_label")->text(), QString("holiday"));
    QCOMPARE(child<QLabel>(&row, "durationlabel")->text(), QString("640x360"));
    // The info label lists media kind, model, scale and output suffix, one per line, each line
    // ending in a newline.
    QCOMPARE(child<QLabel>(&row, "info_label")->text(),
             QString("media: image\ntype: 0 [realesrgan-x4plus]\nscaled: 4\nout type: png\n"));
    QCOMPARE(child<QLabel>(&row, "state_label")->text(), text);
    QCOMPARE(child<QLabel>(&row, "state_label")->toolTip(), tooltip);
    QVERIFY(child<QPushButton>(&row, "Relink_pushButton")->isHidden());
    auto *progress = child<QProgressBar>(&row, "progressBar");
    QCOMPARE(progress->isVisible(), bar);
    if (bar)
        QCOMPARE(progress->value(), 42);

    // QPixmap has no equality operator, so the state dots are compared as QImage.
    const QMap<QString, QPixmap> dots{
        {"unset", MYIMAGE_ICON->unsetDot},     {"waiting", MYIMAGE_ICON->waitingDot},
        {"running", MYIMAGE_ICON->runningDot}, {"finished", MYIMAGE_ICON->finishedDot},
        {"cancel", MYIMAGE_ICON->cancelDot},   {"error", MYIMAGE_ICON->errorDot}};
    QCOMPARE(child<QLabel>(&row, "state_image_label")->pixmap().toImage(),
             dots.value(dot).toImage());
}

void TestSrEditor::finishedImageShowsResultBesideSource_data()
{
    QTest::addColumn<bool>("finished");
    QTest::addColumn<qint64>("maxPixels");
    QTest::addColumn<QSize>("resultPixmap");
    QTest::addColumn<QString>("sourceName");

    // A 256x144 result is within the limit and is loaded at full size.
    QTest::newRow("finished") << true << qint64(4096) * 2048 << QSize(256, 144) << "small.png";
    // A result too large for the limit is read at a quarter of its pixels and drawn enlarged.
    QTest::newRow("large result read scaled")
        << true << qint64(256 * 144 / 4) << QSize(128, 72) << "small.png";
    QTest::newRow("not finished") << false << qint64(4096) * 2048 << QSize(0, 0) << "small.png";
    // ffmpeg's RLE TGA, which the image loader does not read: ffmpeg decodes it.
    QTest::newRow("TGA") << true << qint64(4096) * 2048 << QSize(256, 144) << "small.tga";
}

void TestSrEditor::finishedImageShowsResultBesideSource()
{
    QFETCH(bool, finished);
    QFETCH(qint64, maxPixels);
    QFETCH(QSize, resultPixmap);
    QFETCH(QString, sourceName);

    // Changed per row; cleanup restores the default.
    SR_editQtWidgets::maxPicturePixels = maxPixels;
    const QString source = TestFixtures::makeImage(m_root->path(), sourceName, 64, 36);
    const QString result = TestFixtures::makeImage(m_root->path(), "big.png", 256, 144);
    auto task = makeTask(TaskMediaType::Image, source, "png");
    task->mediaSize = QSize(64, 36);
    task->setOutFiles({result.toStdString()});
    if (finished) {
        task->set_stateStart();
        task->set_stateFinished();
    }

    SR_editQtWidgets editor;
    editor.set_mytask(task.get());
    QCOMPARE(editor.sourceItem->pos(), QPointF(0, 0));
    QCOMPARE(editor.sourceItem->pixmap().size(), QSize(64, 36));
    QCOMPARE(editor.resultItem->pixmap().size(), resultPixmap);
    if (finished) {
        // The result is placed right of the 64-pixel-wide source with a 10-pixel gap: 64 + 10 =
        // 74.
        QCOMPARE(editor.resultItem->pos(), QPointF(74, 0));
        QCOMPARE(editor.resultItem->sceneBoundingRect().size(), QSizeF(256, 144));
    }
    // The title is the source's base name, without its suffix, for the TGA row as well.
    QCOMPARE(editor.windowTitle(), QString("small"));
    editor.close();
}

void TestSrEditor::largePhotoResultIsReadScaled()
{
    // A 4x result of a 2050 x 1050 photo: 137 MB as a pixmap, beyond the reader's own limit.
    const QString source = TestFixtures::makeImage(m_root->path(), "photo.png", 2050, 1050);
    // 8200 * 4200 * 4 bytes = 137,760,000 bytes as a 32-bit pixmap.
    const QString result = TestFixtures::makeImage(m_root->path(), "photo_x4.png", 8200, 4200);
    auto task = makeTask(TaskMediaType::Image, source, "png");
    task->set_stateStart();
    task->set_stateFinished();
    task->setOutFiles({result.toStdString()});

    SR_editQtWidgets editor;
    editor.set_mytask(task.get());
    const QSize drawn = editor.resultItem->pixmap().size();
    // Whatever size the reader picks, the drawn pixmap stays within maxPicturePixels.
    QVERIFY2(qint64(drawn.width()) * drawn.height() <= SR_editQtWidgets::maxPicturePixels,
             qPrintable(QString("%1x%2").arg(drawn.width()).arg(drawn.height())));
    const QRectF shown = editor.resultItem->sceneBoundingRect();
    // 2050 + 10 = 2060, the same 10-pixel gap after the source; the scene size returns close to
    // 8200x4200, with tolerances for the rounding of the reduced size.
    QCOMPARE(shown.x(), 2060.0);
    QVERIFY(qAbs(shown.width() - 8200) < 1 && qAbs(shown.height() - 4200) < 4);
    editor.close();
}

// Source and result are drawn upright and in their own colours, as a viewer shows them.
void TestSrEditor::photosShowAsViewersShowThem_data()
{
    QTest::addColumn<QString>("colour");
    QTest::addColumn<int>("orientation");

    // Orientations 6 and 7 turn the picture a quarter, so an editor that ignored them would draw
    // it with width and height swapped and fail the size check.
    QTest::newRow("adobe rgb, orientation 6") << "adobe rgb" << 6;
    QTest::newRow("display p3, orientation 7") << "display p3" << 7;
    QTest::newRow("cmyk swop") << "cmyk swop" << 1;
}

void TestSrEditor::photosShowAsViewersShowThem()
{
    QFETCH(QString, colour);
    QFETCH(int, orientation);

    const QString source =
        TestFixtures::makePhoto(m_root->path(), "photo.jpg", colour, orientation);
    // A result as the engine writes a wide-gamut photo: upright, with its profile.
    const QString result = TestFixtures::makePhoto(m_root->path(), "result.jpg", "adobe rgb", 1);
    QVERIFY(!source.isEmpty() && !result.isEmpty());
    auto task = makeTask(TaskMediaType::Image, source, "jpg");
    task->set_stateStart();
    task->set_stateFinished();
    task->setOutFiles({result.toStdString()});

    SR_editQtWidgets editor;
    editor.set_mytask(task.get());
    const QList<std::pair<QGraphicsPixmapItem *, QString>> pictures{{editor.sourceItem, source},
                                                                    {editor.resultItem, result}};
    for (const auto &[item, path] : pictures) {
        const QImage drawn = item->pixmap().toImage();
        const QImage shown = TestFixtures::viewerPicture(path);
        QCOMPARE(drawn.size(), shown.size());
        // Two sample points, a quarter and three quarters of the way across, must match the
        // viewer's rendering within 6 by largestDifference.
        for (const QPoint &at : {QPoint(shown.width() / 4, shown.height() / 4),
                                 QPoint(3 * shown.width() / 4, 3 * shown.height() / 4)}) {
            const QRgb got = drawn.pixel(at);
            const QRgb want = shown.pixel(at);
            QVERIFY2(TestFixtures::largestDifference({got}, {want}) <= 6,
                     qPrintable(QString("%1 drawn %2, shows %3")
                                    .arg(QFileInfo(path).fileName(), QColor(got).name(),
                                         QColor(want).name())));
        }
    }
    editor.close();
}

void TestSrEditor::modelListAndPick()
{
    const QString folder = m_root->filePath("models");
    // Three fake models in one folder; the combo lists them in this order and keeps each name as
    // item data.
    for (const char *name : {"realesr-animevideov3-x3", "realesrgan-x4plus", "zz-custom"})
        TestFixtures::makeFakeUpscalerModel(folder, name);
    QSettings(ORGANIZATION_Name, APPLICATION_Name)
        .setValue(QSettings_KEY_SR_model_save_path, folder);

    auto task = makeTask(TaskMediaType::Image,
                         TestFixtures::makeImage(m_root->path(), "a.png", 8, 8), "png");
    // A folder unlike the one in the settings, to show when the editor writes the task's folder.
    task->modelDir = "/old/models";
    task->modelName = "realesrgan-x4plus";
    SR_editQtWidgets editor;
    editor.set_mytask(task.get());
    auto *box = child<QComboBox>(&editor, "model_Instrumental_selection_comboBox");
    auto *scale = child<QLabel>(&editor, "scaled_label");

    QCOMPARE(box->count(), 3);
    QCOMPARE(box->itemData(0).toString(), QString("realesr-animevideov3-x3"));
    QCOMPARE(box->currentText(), QString("realesrgan-x4plus"));
    QCOMPARE(scale->text(), QString("[ x4]"));
    QCOMPARE(task->modelDir, QString("/old/models")); // opening changes nothing

    // Picking a model writes its name and the settings folder into the task and updates the scale
    // label.
    box->setCurrentIndex(0);
    QCOMPARE(task->modelName, QString("realesr-animevideov3-x3"));
    QCOMPARE(task->modelDir, folder);
    QCOMPARE(scale->text(), QString("[ x3]"));

    box->setCurrentIndex(2);
    QCOMPARE(task->modelName, QString("zz-custom"));
    // For a model whose name gives no scale the label falls back to its unknown text.
    QCOMPARE(scale->text(), QString("未知"));
    editor.close();

    // A model the folder does not hold: the first is shown, the task keeps its own.
    task->modelName = "gone";
    SR_editQtWidgets second;
    second.set_mytask(task.get());
    // Index 0 is only shown; the task keeps the name it had.
    QCOMPARE(child<QComboBox>(&second, "model_Instrumental_selection_comboBox")->currentIndex(), 0);
    QCOMPARE(task->modelName, QString("gone"));
    second.close();

    // No model folder at all: an empty list and an unknown scale.
    QSettings(ORGANIZATION_Name, APPLICATION_Name).remove(QSettings_KEY_SR_model_save_path);
    SR_editQtWidgets third;
    third.set_mytask(task.get());
    // With the settings key removed the combo stays empty.
    QCOMPARE(child<QComboBox>(&third, "model_Instrumental_selection_comboBox")->count(), 0);
    QCOMPARE(child<QLabel>(&third, "scaled_label")->text(), QString("未知"));
    QCOMPARE(task->modelName, QString("gone"));
    third.close();
}

void TestSrEditor::outputTypeClicks()
{
    auto image = makeTask(TaskMediaType::Image,
                          TestFixtures::makeImage(m_root->path(), "a.png", 8, 8), "png");
    SR_editQtWidgets imageEditor;
    imageEditor.set_mytask(image.get());
    QVERIFY(child<QRadioButton>(&imageEditor, "image_radioButton_png")->isChecked());
    QVERIFY(child<QWidget>(&imageEditor, "video_out_type_widget")->isHidden());
    // Each click writes the chosen suffix into the task at once.
    child<QRadioButton>(&imageEditor, "image_radioButton_jpg")->click();
    QCOMPARE(image->outSuffix, std::string("jpg"));
    child<QRadioButton>(&imageEditor, "image_radioButton_png")->click();
    QCOMPARE(image->outSuffix, std::string("png"));
    imageEditor.close();

    auto video = makeTask(TaskMediaType::Video, m_root->filePath("clip.MP4"), "mov");
    SR_editQtWidgets videoEditor;
    videoEditor.set_mytask(video.get());
    QVERIFY(child<QRadioButton>(&videoEditor, "video_radioButton_mov")->isChecked());
    QVERIFY(child<QWidget>(&videoEditor, "image_out_type_widget")->isHidden());
    QVERIFY(!child<QWidget>(&videoEditor, "video_toole_widget")->isHidden());
    child<QRadioButton>(&videoEditor, "video_radioButton_default")->click();
    // The default choice takes the source file's suffix as written, upper case included.
    QCOMPARE(video->outSuffix, std::string("MP4"));
    child<QRadioButton>(&videoEditor, "video_radioButton_mp4")->click();
    QCOMPARE(video->outSuffix, std::string("mp4"));
    videoEditor.close();
}

void TestSrEditor::zoomKeysAndImageRows()
{
    auto task = makeTask(TaskMediaType::Image,
                         TestFixtures::makeImage(m_root->path(), "a.png", 8, 8), "png");
    SR_editQtWidgets editor;
    editor.set_mytask(task.get());
    editor.show();
    // The window must be active for the focus check and the key clicks to reach the editor.
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    QVERIFY(child<QWidget>(&editor, "video_toole_widget")->isHidden());
    QVERIFY(child<QWidget>(&editor, "video_toole_widget2")->isHidden());
    QVERIFY(child<QWidget>(&editor, "image_out_type_widget")->isVisible());

    // A click on a radio button leaves the keys with the editor.
    QTest::mouseClick(child<QRadioButton>(&editor, "image_radioButton_jpg"), Qt::LeftButton);
    // After a mouse click on a radio button focus stays with the editor, so the zoom keys are not
    // taken by the button.
    QCOMPARE(QApplication::focusWidget(), &editor);
    for (const Qt::Key key : {Qt::Key_Minus, Qt::Key_Minus, Qt::Key_Minus, Qt::Key_Equal})
        QTest::keyClick(QApplication::focusWidget(), key);
    auto *view = child<QGraphicsView>(&editor, "graphicsView");
    // 0.6144 equals 0.8^3 * 1.2, the result of three Minus presses and one Equal press; the
    // zoom-in button then multiplies by 1.2.
    QVERIFY(qFuzzyCompare(view->transform().m11(), 0.6144));
    QVERIFY(qFuzzyCompare(view->transform().m22(), 0.6144));

    child<QPushButton>(&editor, "zoom_in_pushButton")->click();
    QVERIFY(qFuzzyCompare(view->transform().m11(), 0.6144 * 1.2));
    editor.close();
}

void TestSrEditor::durationZeroChangesNothing()
{
    // The player never loads this file and the task knows no duration either.
    auto task = makeTask(TaskMediaType::Video, m_root->filePath("missing.mp4"), "mp4");
    // In and out times are set while the duration is 0, to check that neither keys nor slider
    // signals rewrite them.
    task->durationMs = 0;
    task->inTimeMs = 1000;
    task->outTimeMs = 4000;
    SR_editQtWidgets editor;
    editor.set_mytask(task.get());
    for (const Qt::Key key : {Qt::Key_I, Qt::Key_O, Qt::Key_Left, Qt::Key_Right})
        QTest::keyClick(&editor, key);
    auto *slider = child<MySlider>(&editor, "horizontalSlider");
    // Emitting the slider's own signals reaches the editor's handlers without a drag; the slider
    // must stay at its full 0 to 1 range.
    emit slider->inTimeUpdate(0.5);
    emit slider->outTimeUpdate(0.6);
    QCOMPARE(task->inTimeMs, 1000);
    QCOMPARE(task->outTimeMs, 4000);
    QCOMPARE(slider->inTime(), 0.0);
    QCOMPARE(slider->outTime(), 1.0);
    editor.close();
}

void TestSrEditor::editorsBelongToTheirTask()
{
    SR_TaskList tasks;
    for (const char *name : {"a.png", "b.png"})
        tasks.push_back(makeTask(TaskMediaType::Image,
                                 TestFixtures::makeImage(m_root->path(), name, 8, 8), "png"));
    SR_TaskQListWidget list;
    // addData takes the list by pointer; reloadData builds one row widget per task.
    list.addData(&tasks);
    list.reloadData();

    list.rowWidget(0)->openEditWin();
    // The QPointer turns null once the editor is deleted, which the later checks wait for.
    QPointer<SR_editQtWidgets> editor = qobject_cast<SR_editQtWidgets *>(list.rowWidget(0)->editor);
    QVERIFY(editor);
    list.rowWidget(0)->openEditWin(); // the same editor, raised
    QCOMPARE(list.rowWidget(0)->editor.data(), editor.data());
    // Opening the same task twice leaves exactly one open editor.
    QCOMPARE(list.editors().count(), 1);

    // A rebuild of the rows keeps the editor; closing it redraws the task's current row.
    list.reloadData();
    // The click writes jpg into the task, and the home button closes the editor, which must redraw
    // the row rebuilt by reloadData.
    child<QRadioButton>(editor, "image_radioButton_jpg")->click();
    child<QPushButton>(editor, "tohomepushButton")->click();
    QCOMPARE(child<QLabel>(list.rowWidget(0), "info_label")->text().contains("out type: jpg"),
             true);
    // The editor goes away only once the event loop runs, so the check polls.
    QTRY_VERIFY(editor.isNull());
    QCOMPARE(list.editors().count(), 0);

    // Deleting a task closes its editor first.
    list.rowWidget(1)->openEditWin();
    editor = qobject_cast<SR_editQtWidgets *>(list.rowWidget(1)->editor);
    // del works on the current row, here the second task, whose editor is open.
    list.setCurrentRow(1);
    list.del();
    QCOMPARE(tasks.size(), size_t(1));
    QTRY_VERIFY(editor.isNull());
}

void TestSrEditor::closeDuringThePictureDecode_data()
{
    QTest::addColumn<bool>("quit"); // the application quits (as on SIGTERM); else the window closes

    QTest::newRow("main window closed") << false;
    QTest::newRow("application quits") << true;
}

// The editor of an RLE TGA waits for ffmpeg's decode before it is shown. The main window closed,
// or the application quitting, meanwhile: ffmpeg is killed at once, the application ends, and no
// editor shows up afterwards on the rows the shutdown took away.
void TestSrEditor::closeDuringThePictureDecode()
{
    QFETCH(bool, quit);
    // An RLE TGA makes the editor wait for an ffmpeg decode before it shows.
    const QString tga = TestFixtures::makePicture(m_root->path(), "tga rle");
    QVERIFY(!tga.isEmpty());
    // A full main window, so the editor is opened through its super-resolution page and the
    // shutdown path is the application's own.
    auto window = std::make_unique<MainWindow>();
    auto *page = window->findChild<SR_TaskListUI_main *>();
    QVERIFY(page);
    page->add_to_obj({tga});
    auto *list = page->findChild<SR_TaskQListWidget *>();
    QCOMPARE(list->count(), 1);
    window->toSR_Wnd();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    // From here on ffmpeg never answers.
    const QString log = m_root->filePath("ffmpeg.log");
    // The script appends its shell's pid to the log and then execs sleep, so the logged pid is the
    // very process that has to be killed.
    qputenv("MIRAVO_FFMPEG", TestFixtures::makeScript(m_root->path(), "hanging-ffmpeg",
                                                      "echo $$ >> '" + log + "'\nexec sleep 600")
                                 .toLocal8Bit());
    qint64 pid = 0;
    QElapsedTimer sinceClose;
    QTimer whenDecoding;
    // Polls every 20 ms; the pid reads as nonzero only after the script has run, and then the
    // timer stops, the clock starts and the close or quit follows.
    connect(&whenDecoding, &QTimer::timeout, [&] {
        QFile file(log);
        if (!file.open(QIODevice::ReadOnly) || (pid = file.readAll().trimmed().toLongLong()) == 0)
            return;
        whenDecoding.stop();
        sinceClose.start();
        if (quit)
            QCoreApplication::quit();
        else
            QWindowSystemInterface::handleCloseEvent(window->windowHandle());
    });
    whenDecoding.start(20);
    QTimer giveUp;
    // If nothing ends the loop within 60 s, exit code 1 makes the check below fail instead of
    // hanging.
    connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    giveUp.start(60000);
    // The click is queued so it runs inside exec, with the event loop already turning while the
    // decode waits.
    QTimer::singleShot(0, list,
                       [list] { child<QPushButton>(list->rowAt(0), "editpushButt")->click(); });
    // 0 means the close or the quit ended the loop, not giveUp.
    QCOMPARE(QCoreApplication::exec(), 0);
    // Later tests must find the real ffmpeg again.
    qunsetenv("MIRAVO_FFMPEG");
    QVERIFY(pid > 0);
    qInfo("the application ended %lld ms after the close or quit", sinceClose.elapsed());
    // The application must end within 10 s of the close or quit, not after the 600 s sleep.
    QVERIFY2(sinceClose.elapsed() < 10000, qPrintable(QString::number(sinceClose.elapsed())));
    // The sleeping script's process must be gone.
    QVERIFY(!TestFixtures::processAlive(pid));
    // Widgets scheduled with deleteLater are destroyed here, so only editors that truly outlived
    // the shutdown remain among the top-level widgets.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY2(!qobject_cast<SR_editQtWidgets *>(widget), "an editor outlived the shutdown");
    // The window goes before cleanup removes the temporary folder it uses.
    window.reset();
}

void TestSrEditor::listDeletesAndResets()
{
    SR_TaskList tasks;
    // Six finished video tasks, each with duration 9000, in 1000, out 2000, one output file and
    // full progress.
    for (int i = 0; i < 6; ++i) {
        auto task = makeTask(TaskMediaType::Video, QString("/media/v%1.mp4").arg(i), "mp4");
        task->durationMs = 9000;
        task->inTimeMs = 1000;
        task->outTimeMs = 2000;
        task->set_stateStart();
        task->set_stateFinished();
        task->setOutFiles({QString("/out/v%1.mp4").arg(i).toStdString()});
        task->setProgress(1.0);
        tasks.push_back(task);
    }
    SR_TaskQListWidget list;
    list.addData(&tasks);
    list.reloadData();

    list.setCurrentRow(0);
    // A state-only reset makes the task waiting but keeps its out time and output files.
    list.resetObj(1); // state only
    QCOMPARE(tasks[0]->getState(), int(TaskState::Waiting));
    QCOMPARE(tasks[0]->outTimeMs, 2000);
    QCOMPARE(tasks[0]->getOutFiles().size(), size_t(1));
    QCOMPARE(child<QLabel>(list.rowWidget(0), "state_label")->text(), QString("读取"));

    list.setCurrentRow(1);
    // A full reset sets in to 0, out to the whole duration of 9000 and clears the output files,
    // while progress stays at 1.0.
    list.resetObj(0);
    QCOMPARE(tasks[1]->getState(), int(TaskState::Waiting));
    QCOMPARE(tasks[1]->inTimeMs, 0);
    QCOMPARE(tasks[1]->outTimeMs, 9000);
    QVERIFY(tasks[1]->getOutFiles().empty());
    QCOMPARE(tasks[1]->getProgress(), 1.0);

    // The spy records the row index of each removal.
    QSignalSpy removed(&list, &SR_TaskQListWidget::delitemSig);
    const std::shared_ptr<SR_Task> fifth = tasks[5];
    list.clearSelection();
    for (int row = 2; row <= 4; ++row)
        list.item(row)->setSelected(true);
    list.del();
    // Rows go highest first, 4, 3 then 2, so each lower index is still valid when its turn comes;
    // the sixth task moves from row 5 to row 2, which becomes current.
    QCOMPARE(removed.count(), 3);
    QCOMPARE(removed.at(0).at(0).toInt(), 4);
    QCOMPARE(removed.at(1).at(0).toInt(), 3);
    QCOMPARE(removed.at(2).at(0).toInt(), 2);
    QCOMPARE(tasks.size(), size_t(3));
    QCOMPARE(tasks[2], fifth);
    QCOMPARE(list.currentRow(), 2);
    QCOMPARE(list.rowWidget(2)->task, fifth.get());

    list.setCurrentRow(2);
    // After the last row is deleted, no row is current.
    list.del();
    QCOMPARE(list.currentRow(), -1);
}

void TestSrEditor::contextMenuRevealsFiles()
{
    SR_TaskList tasks;
    tasks.push_back(makeTask(TaskMediaType::Image, "/media/a.png", "png"));
    tasks.push_back(makeTask(TaskMediaType::Image, "/media/b.png", "png"));
    tasks[1]->setOutFiles({"/out/b.png"});
    SR_TaskQListWidget list;
    list.addData(&tasks);
    list.reloadData();
    list.clearSelection();
    // With nothing selected no menu is built.
    QVERIFY(!list.makeContextMenu());

    QList<QStringList> revealed;
    // The handler collects the reveal requests instead of opening the file manager.
    FileRevealer::setHandler(
        [&](FileRevealer::Action, const QStringList &paths) { revealed << paths; });
    list.item(0)->setSelected(true);
    list.item(1)->setSelected(true);
    std::unique_ptr<QMenu> menu(list.makeContextMenu());
    QVERIFY(menu);
    QStringList texts;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            texts << action->text();
    }
    QCOMPARE(texts, QStringList({"显示源文件", "显示输出文件", "打开编辑器", "重置", "仅重置状态",
                                 "删除"}));
    // The first two actions reveal the sources and the outputs of the selected tasks.
    menu->actions().at(0)->trigger();
    menu->actions().at(1)->trigger();
    // The default handler is back for any later code.
    FileRevealer::setHandler({});
    // One reveal per selected task, also when it has no output file.
    QCOMPARE(revealed,
             QList<QStringList>({{"/media/a.png"}, {"/media/b.png"}, {}, {"/out/b.png"}}));
}

// QTEST_MAIN creates a QApplication, which the widgets need.
QTEST_MAIN(TestSrEditor)
#include "tst_sr_editor.moc"
