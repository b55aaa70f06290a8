#pragma once

#include <QByteArray>
#include <QWidget>

class QProcess;
class QTimer;
QT_BEGIN_NAMESPACE
namespace Ui {
class FFMPEGTest;
}
QT_END_NAMESPACE

// A developer page for trying ffmpeg as a frame decoder: raw RGB frames arrive on standard
// output, the input's duration, size and frame rate are read from standard error, and runTask
// shows the collected frames one after another. Nothing in the application starts either.
class FFMPEGTest : public QWidget
{
    Q_OBJECT

public:
    explicit FFMPEGTest(QWidget *parent = nullptr);
    ~FFMPEGTest() override;

    // The developer's video that runFFMPEG decodes.
    static const QString developerVideoPath;

    // Bytes of one RGB888 frame; 0 while no picture size has been read.
    qint64 frameBytes() const;
    // Frames held whole in frameData.
    qint64 framesAvailable() const;
    // The frames runTask goes through: 30 seconds at the frame rate read.
    int framesToShow() const;
    bool isShowingFrames() const;

    // The reading steps of the two handlers, open to callers that hold captured output.
    void feedStandardOutput(const QByteArray &bytes);
    void feedStandardError(const QString &text);

    QProcess *process;
    QByteArray frameData;
    int frameWidth = 0;
    int frameHeight = 0;
    float fps = 0;
    qint64 durationMs = 0;
    int frameCount = 0;
    int shownFrames = 0; // the next frame runTask shows

public slots:
    void on_pushButton_clicked();
    void onReadyReadStandardOutput();
    void onReadyReadStandardError();
    void runFFMPEG(long startMs = 0, long endMs = 0);
    void runTask();

private:
    void showNextFrame();

    Ui::FFMPEGTest *ui;
    QTimer *m_frameTimer;
};
