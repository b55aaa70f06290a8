/*
 * Qt Test cases that drive the task row widget, the state-dot pixmaps, the busy spinner and the
 * range slider with real events, then check what each widget exposes. ProbeRow subclasses the row
 * so a test can count which virtual operations a button click reaches. sendMouse delivers
 * synthetic press, move and release events straight to a widget. Each _data function feeds its
 * slot, which runs once per newRow with the fetched values. defaultThumbnail requires the global
 * MYIMAGE_ICON to still be null, so no earlier case may create it.
 */
#include "MyImageIcon.h"
#include "MySlider.h"
#include "QProgressIndicator.h"
#include "TaskBasis.h"
#include "TaskCustomItem.h"

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
// A row that records which of its virtual operations ran.
class ProbeRow : public TaskCustomItem
{
public:
    using TaskCustomItem::TaskCustomItem;
    // Counts openEditWin calls that reach this override, so a test can tell whether the edit
    // button reached the subclass.
    int edits = 0;
    int reloads = 0;
    // Emits editpushButt with the row index, so a QSignalSpy sees the index passed to the
    // constructor.
    void openEditWin() override
    {
        ++edits;
        emit editpushButt(index);
    }
    // Counted instead of reloading, so rowRelink can tell whether choosing a file led to exactly
    // one reload.
    void reloadData() override { ++reloads; }
};

// Builds a QMouseEvent with both local and global positions and delivers it synchronously, so the
// widget's handlers have run when this returns.
void sendMouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    // Moves report no changing button, while presses and releases report the left one; the
    // held-buttons state comes from the caller, for example NoButton on release.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}
} // namespace

// The row base widget, the state pictures, the busy spinner and the range slider.
class TestWidgets : public QObject
{
    Q_OBJECT

private slots:
    void rowEditButtonRunsOverride();
    void rowRelink_data();
    void rowRelink();
    void stateDots_data();
    void stateDots();
    void defaultThumbnail();

    void spinnerGeometry_data();
    void spinnerGeometry();
    void spinnerTicks();
    void spinnerStartAndDelay();

    void sliderDrag_data();
    void sliderDrag();
    void sliderNeedsPaintAndWidth();
    void sliderSetters();
};

// The click must reach the override once and emit the index given at construction, 3 here. A row
// built with only a parent has index -1, no task and no editor, and its click must reach no
// override.
void TestWidgets::rowEditButtonRunsOverride()
{
    TaskBasis task("name", "description");
    ProbeRow row(&task, 3);
    QSignalSpy spy(&row, &TaskCustomItem::editpushButt);
    row.findChild<QPushButton *>("editpushButt")->click();
    QCOMPARE(row.edits, 1);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 3);
    QCOMPARE(row.task, &task);

    // The parent-only row has no task and no wiring.
    ProbeRow bare(static_cast<QWidget *>(nullptr));
    QCOMPARE(bare.index, -1);
    QVERIFY(bare.task == nullptr);
    QVERIFY(bare.editor == nullptr);
    bare.findChild<QPushButton *>("editpushButt")->click();
    QCOMPARE(bare.edits, 0);
}

void TestWidgets::rowRelink_data()
{
    // Two rows: dismissing the file dialog must not reload, while choosing a file must reload
    // once.
    QTest::addColumn<bool>("choose");
    QTest::addColumn<int>("reloads");
    QTest::newRow("cancelled") << false << 0;
    QTest::newRow("file chosen") << true << 1;
}

void TestWidgets::rowRelink()
{
    QFETCH(bool, choose);
    QFETCH(int, reloads);
    // The chosen file has to exist, so an empty one is created in a temporary directory that is
    // removed when the test ends.
    QTemporaryDir dir;
    const QString path = dir.filePath("other.wav");
    QFile(path).open(QIODevice::WriteOnly);
    TaskBasis task("name", "description");
    task.setUrl("/original.wav");
    ProbeRow row(&task, 0);

    bool seen = false;
    // The relink click opens a modal dialog that blocks. A zero-delay timer queued before the
    // click fires inside that dialog's event loop and answers it.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // If the active modal widget is not a QFileDialog, the lambda leaves it alone and seen
        // stays false, so the check after the click fails.
        if (!dialog)
            return;
        seen = true;
        if (choose) {
            dialog->selectFile(path);
            QMetaObject::invokeMethod(dialog, "accept");
        } else {
            dialog->reject();
        }
    });
    row.findChild<QPushButton *>("Relink_pushButton")->click();
    QVERIFY(seen);
    QCOMPARE(row.reloads, reloads);
    // In both rows the task's URL must keep its original value.
    QCOMPARE(task.getUrl(), std::string("/original.wav"));
}

void TestWidgets::stateDots_data()
{
    MyImageIcon icons;
    QTest::addColumn<QPixmap>("dot");
    QTest::addColumn<QColor>("color");
    // Each state pixmap is paired with the exact RGB color expected at its center.
    QTest::newRow("error") << icons.errorDot << QColor(255, 59, 48);
    QTest::newRow("finished") << icons.finishedDot << QColor(0, 220, 84);
    QTest::newRow("waiting") << icons.waitingDot << QColor(142, 142, 146);
    QTest::newRow("cancel") << icons.cancelDot << QColor(255, 142, 0);
    QTest::newRow("unset") << icons.unsetDot << QColor(81, 79, 189);
    QTest::newRow("running") << icons.runningDot << QColor(78, 201, 176);
}

void TestWidgets::stateDots()
{
    QFETCH(QPixmap, dot);
    QFETCH(QColor, color);
    // The dot must be 10x10 with fully transparent corners, so only a shape inset from the corners
    // passes. Its center pixels (5,5) and (4,4) must carry the exact color.
    const QImage image = dot.toImage();
    QCOMPARE(image.size(), QSize(10, 10));
    for (const QPoint corner : {QPoint(0, 0), QPoint(9, 0), QPoint(0, 9), QPoint(9, 9)})
        QCOMPARE(qAlpha(image.pixel(corner)), 0);
    QCOMPARE(image.pixelColor(5, 5), color);
    QCOMPARE(image.pixelColor(4, 4), color);
}

void TestWidgets::defaultThumbnail()
{
    // The global must still be null here. The instance made below is left assigned after the test.
    QVERIFY(MYIMAGE_ICON == nullptr);
    MYIMAGE_ICON = new MyImageIcon;
    QVERIFY(!MYIMAGE_ICON->defaultThumbnail.isNull());
    QCOMPARE(MYIMAGE_ICON->defaultThumbnail.size(), QSize(112, 63));
}

void TestWidgets::spinnerGeometry_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QList<int>>("expected"); // outer, inner, length, width, radius
    // In every row the bar length equals the outer minus the inner radius, e.g. 9 - 3 = 6 for side
    // 20 and 31 - 11 = 20 for side 64.
    QTest::newRow("20") << 20 << QList<int>{9, 3, 6, 2, 1};
    QTest::newRow("64") << 64 << QList<int>{31, 11, 20, 4, 2};
    QTest::newRow("33") << 33 << QList<int>{16, 6, 10, 2, 1};
}

void TestWidgets::spinnerGeometry()
{
    QFETCH(int, side);
    QFETCH(QList<int>, expected);
    // barGeometry is static and takes only the side, so the geometry is checked without building a
    // widget.
    const auto g = QProgressIndicator::barGeometry(side);
    QCOMPARE((QList<int>{g.outerRadius, g.innerRadius, g.barLength, g.barWidth, g.barRadius}),
             expected);
}

void TestWidgets::spinnerTicks()
{
    QProgressIndicator spinner;
    // A fresh spinner sits at angle 0, is not animated, hints 20x20 and keeps its height equal to
    // its width.
    QCOMPARE(spinner.currentAngle(), 0);
    QVERIFY(!spinner.isAnimated());
    QCOMPARE(spinner.sizeHint(), QSize(20, 20));
    QCOMPARE(spinner.heightForWidth(37), 37);
    QCOMPARE(spinner.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    // A hand-made timer event steps the angle without a running timer. Eleven ticks reach 330,
    // which is 30 degrees a tick, and the twelfth wraps to 0 rather than 360.
    QTimerEvent tick(1);
    for (int i = 0; i < 11; ++i)
        QCoreApplication::sendEvent(&spinner, &tick);
    QCOMPARE(spinner.currentAngle(), 330);
    QCoreApplication::sendEvent(&spinner, &tick);
    QCOMPARE(spinner.currentAngle(), 0);
}

void TestWidgets::spinnerStartAndDelay()
{
    QProgressIndicator spinner;
    spinner.setAnimationDelay(5);
    QVERIFY(!spinner.isAnimated());
    QCOMPARE(spinner.animationDelay(), 5);

    spinner.startAnimation();
    QVERIFY(spinner.isAnimated());
    // With a 5 ms delay, QTRY_VERIFY polls until a real timer has moved the angle.
    QTRY_VERIFY(spinner.currentAngle() != 0);
    // Starting again while already animated must reset the angle to 0.
    spinner.startAnimation();
    QCOMPARE(spinner.currentAngle(), 0);
    // Sets the delay again while running, the second call that could start another timer.
    spinner.setAnimationDelay(5);

    // A second timer would keep turning the spinner after the stop.
    spinner.stopAnimation();
    QVERIFY(!spinner.isAnimated());
    const int angle = spinner.currentAngle();
    // At a 5 ms delay, 100 ms is about twenty ticks, so any timer still running would change the
    // angle.
    QTest::qWait(100);
    QCOMPARE(spinner.currentAngle(), angle);
}

void TestWidgets::sliderDrag_data()
{
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    QTest::addColumn<double>("now");
    QTest::addColumn<int>("pressX");
    QTest::addColumn<int>("moveX");
    QTest::addColumn<QString>("mark"); // the mark expected to move, or "" for none
    QTest::addColumn<double>("value");

    // Widget 221 wide: groove from x 10 (ratio 0) to x 210 (ratio 1).
    // in 0.2: handle x 50..59; out 0.8: handle x 160..169; now 0.5: mark x 106..115.
    QTest::newRow("now inside") << 0.2 << 0.8 << 0.5 << 110 << 60 << "now" << 0.25;
    // The out handle sits left of its point: x 170 for 0.8 covers 160..169. Dragging it to x 20
    // would give (20 - 10) / 200 = 0.05, which is clamped up to in, 0.2.
    QTest::newRow("out left of in") << 0.2 << 0.8 << 0.5 << 165 << 20 << "out" << 0.2;
    // x 200 would give 0.95 for in, which is clamped down to out, 0.8.
    QTest::newRow("in past out") << 0.2 << 0.8 << 0.5 << 55 << 200 << "in" << 0.8;
    // The now mark is clamped to the groove ends, not to in and out: x 300 gives 1.45, which
    // becomes 1.0.
    QTest::newRow("now past right end") << 0.2 << 0.8 << 0.5 << 110 << 300 << "now" << 1.0;
    QTest::newRow("now past left end") << 0.2 << 0.8 << 0.5 << 110 << -50 << "now" << 0.0;
    QTest::newRow("in past left end") << 0.2 << 0.8 << 0.5 << 55 << -30 << "in" << 0.0;
    QTest::newRow("out past right end") << 0.2 << 0.8 << 0.5 << 165 << 400 << "out" << 1.0;
    // x 210 is the groove's right end: (210 - 10) / 200 = 1.0 exactly.
    QTest::newRow("out to last pixel") << 0.2 << 0.8 << 0.5 << 165 << 210 << "out" << 1.0;
    // in 0.5: x 110..119; out 0.55: x 110..119.
    QTest::newRow("overlap grabs in") << 0.5 << 0.55 << 0.0 << 115 << 200 << "in" << 0.55;
    // x 80 lies between the in handle (50..59) and the now mark (106..115), so nothing moves and
    // no signal fires.
    QTest::newRow("miss") << 0.2 << 0.8 << 0.5 << 80 << 150 << "" << 0.0;
}

void TestWidgets::sliderDrag()
{
    QFETCH(double, in);
    QFETCH(double, out);
    QFETCH(double, now);
    QFETCH(int, pressX);
    QFETCH(int, moveX);
    QFETCH(QString, mark);
    QFETCH(double, value);

    MySlider slider;
    slider.setOrientation(Qt::Horizontal);
    slider.resize(221, 30);
    slider.setOutTime_r(out);
    slider.setInTime_r(in);
    slider.setNowTime_r(now);
    // Paints the widget once. sliderNeedsPaintAndWidth shows that an unpainted slider ignores
    // drags.
    slider.grab();

    QSignalSpy inSpy(&slider, &MySlider::inTimeUpdate);
    QSignalSpy outSpy(&slider, &MySlider::outTimeUpdate);
    QSignalSpy nowSpy(&slider, &MySlider::nowTimeUpdate);
    // Sends a press, a move halfway, the final move and the release, all at y 15, the middle of
    // the 30-pixel height.
    sendMouse(&slider, QEvent::MouseButtonPress, QPoint(pressX, 15), Qt::LeftButton);
    sendMouse(&slider, QEvent::MouseMove, QPoint((pressX + moveX) / 2, 15), Qt::LeftButton);
    sendMouse(&slider, QEvent::MouseMove, QPoint(moveX, 15), Qt::LeftButton);
    sendMouse(&slider, QEvent::MouseButtonRelease, QPoint(moveX, 15), Qt::NoButton);

    // Only the mark named by the row changes; the other two keep the values set above.
    const double expectIn = mark == "in" ? value : in;
    const double expectOut = mark == "out" ? value : out;
    const double expectNow = mark == "now" ? value : now;
    QCOMPARE(slider.inTime(), expectIn);
    QCOMPARE(slider.outTime(), expectOut);
    QCOMPARE(slider.nowTime(), expectNow);

    // With an empty mark this points at nowSpy but is never read, because the branch below returns
    // first.
    QSignalSpy *moved = mark == "in" ? &inSpy : mark == "out" ? &outSpy : &nowSpy;
    const int total = inSpy.count() + outSpy.count() + nowSpy.count();
    if (mark.isEmpty()) {
        QCOMPARE(total, 0);
        return;
    }
    // Two moves and the release.
    QCOMPARE(moved->count(), 3);
    // Three emissions in total means no other mark signalled.
    QCOMPARE(total, 3);
    // Both the final move and the release carry the final value. The halfway move's value is not
    // checked.
    QCOMPARE(moved->at(2).at(0).toDouble(), value);
    QCOMPARE(moved->at(1).at(0).toDouble(), value);
}

void TestWidgets::sliderNeedsPaintAndWidth()
{
    // Both sliders must ignore a drag. At width 221 the slider is never painted. At width 21, with
    // the margins seen in the 221 case, the groove runs from x 10 to x 10.
    for (int width : {221, 21}) {
        MySlider slider;
        slider.resize(width, 30);
        slider.setInTime_r(0.0);
        slider.setOutTime_r(1.0);
        if (width == 21)
            slider.grab(); // painted, but the groove has no length
        QSignalSpy inSpy(&slider, &MySlider::inTimeUpdate);
        // At width 221, x 12 lies on the in handle (in 0 covers 10..19), yet nothing moves.
        sendMouse(&slider, QEvent::MouseButtonPress, QPoint(12, 15), Qt::LeftButton);
        sendMouse(&slider, QEvent::MouseMove, QPoint(100, 15), Qt::LeftButton);
        QCOMPARE(slider.inTime(), 0.0);
        QCOMPARE(slider.outTime(), 1.0);
        QCOMPARE(inSpy.count(), 0);
    }
}

void TestWidgets::sliderSetters()
{
    MySlider slider;
    QSignalSpy spy(&slider, &MySlider::inTimeUpdate);
    // In is capped at 1.0 but -0.25 is kept, so in has an upper bound and no lower one. Out below
    // in becomes in, -0.25, and now keeps 1.5. None of these setter calls emits inTimeUpdate.
    slider.setInTime_r(1.5);
    QCOMPARE(slider.inTime(), 1.0);
    slider.setInTime_r(-0.25);
    QCOMPARE(slider.inTime(), -0.25);
    slider.setOutTime_r(-1.0);
    QCOMPARE(slider.outTime(), -0.25);
    slider.setOutTime_r(0.75);
    QCOMPARE(slider.outTime(), 0.75);
    slider.setNowTime_r(1.5);
    QCOMPARE(slider.nowTime(), 1.5);
    QCOMPARE(spy.count(), 0);
}

QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
