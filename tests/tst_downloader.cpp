#include "DownloadCustomItem.h"
#include "DownloadListOBJ.h"
#include "DownloadListWidgetsClass.h"
#include "DownloadTool.h"
#include "Globals.h"
#include "ScriptedHttpServer.h"

#include <QApplication>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <sys/stat.h>

namespace {
QByteArray modelBody()
{
    QByteArray body;
    body.reserve(300000);
    // One byte per pass until the size is reached, so every call returns the same 300000 bytes;
    // for example i = 251 gives 251 * 7 + 1 = 1758, which becomes byte 222.
    for (int i = 0; body.size() < 300000; ++i)
        body.append(char(i * 7 + i / 251));
    return body;
}

// A model repository on 127.0.0.1, served from its own thread.
class LoopbackRepository
{
public:
    LoopbackRepository()
    {
        // The body is captured by value in each handler, so handlers do not depend on this
        // constructor's locals.
        const std::string body = modelBody().toStdString();
        // Counted before the answer: the logger runs after the body is sent, when the client
        // may already have seen the reply end.
        server.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &) {
            std::lock_guard lock(mutex);
            paths.push_back(req.path);
            if (req.has_header("Range"))
                rangeRequests++;
            // Unhandled lets the request go on to normal routing after it is counted.
            return httplib::Server::HandlerResponse::Unhandled;
        });
        server.Get(R"(/files/([^/]+))",
                   [body](const httplib::Request &req, httplib::Response &res) {
                       // Only these two names exist in the repository; any other name gets 404.
                       if (req.matches[1] == "vocals.onnx" || req.matches[1] == "realesrmodels.zip")
                           res.set_content(body, "application/octet-stream");
                       else
                           res.status = 404;
                   });
        server.Get(R"(/status500/([^/]+))", [](const httplib::Request &, httplib::Response &res) {
            res.status = 500;
            res.set_content("server error", "text/plain");
        });
        server.Get(R"(/redirect/([^/]+))", [](const httplib::Request &req, httplib::Response &res) {
            // Sends the client back to the same name under /files, which the redirect row expects
            // to succeed.
            res.set_redirect("/files/" + req.matches[1].str(), 302);
        });
        server.Get(R"(/cut/([^/]+))", [body](const httplib::Request &, httplib::Response &res) {
            // Announces the full length but writes only 1000 bytes; the provider's next call
            // returns false, closing the connection short of the announced length.
            res.set_content_provider(body.size(), "application/octet-stream",
                                     [body](size_t offset, size_t, httplib::DataSink &sink) {
                                         if (offset > 0)
                                             return false; // drop the connection
                                         sink.write(body.data(), 1000);
                                         return true;
                                     });
        });
        // Sends 4096 bytes and, while held, a byte now and then (Qt reports progress only
        // with new data), then the rest.
        server.Get(R"(/hold/([^/]+))",
                   [this, body](const httplib::Request &, httplib::Response &res) {
                       res.set_content_provider(
                           body.size(), "application/octet-stream",
                           [this, body](size_t offset, size_t, httplib::DataSink &sink) {
                               // The first call writes 4096 bytes; while hold is set, later calls
                               // wait 20 ms and add one byte at a time up to 8192, then only keep
                               // the connection open.
                               if (offset == 0)
                                   return sink.write(body.data(), 4096);
                               if (hold) {
                                   std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                   if (offset < 8192)
                                       return sink.write(body.data() + offset, 1);
                                   return sink.is_writable();
                               }
                               // Once hold is cleared, the remainder goes out in one write.
                               return sink.write(body.data() + offset, body.size() - offset);
                           });
                   });
        // Binding to any free port on the loopback address, then listening on its own thread; the
        // loop waits until the server runs, so addresses work at once.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackRepository()
    {
        // hold is cleared first so a held /hold reply stops waiting before the server is stopped
        // and its thread joined.
        hold = false;
        server.stop();
        thread.join();
    }

    // The address of name under the route, as the models pages build it.
    QString address(const QString &route, const QString &name)
    {
        const QString base = QString("http://127.0.0.1:%1/%2/").arg(port).arg(route);
        // The environment variable is set to the route's base before modelRepositoryBaseUrl is
        // read, so the address is built the same way the pages build theirs.
        qputenv("MIRAVO_MODEL_BASE", base.toUtf8());
        return QString::fromStdString(modelRepositoryBaseUrl()) + name;
    }
    int requestsTo(const std::string &prefix)
    {
        std::lock_guard lock(mutex);
        // rfind with position 0 matches only at the start, so this counts paths that begin with
        // prefix.
        return int(std::count_if(paths.begin(), paths.end(),
                                 [&](const std::string &p) { return p.rfind(prefix, 0) == 0; }));
    }

    // Starts true, so /hold replies wait until a test clears it.
    std::atomic<bool> hold{true};
    std::atomic<int> rangeRequests{0};

private:
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::mutex mutex;
    std::vector<std::string> paths;
};

// A repository that misbehaves in one way per route ("/<route>/<name>").
void misbehave(ScriptedHttpServer::Connection &c)
{
    const size_t end = c.path.find('/', 1);
    // The route is the text between the first and the second slash: for "/chunked/vocals.onnx",
    // find returns 8 and substr(1, 7) gives "chunked"; with no second slash, npos takes the rest
    // of the path.
    const std::string route = c.path.substr(1, end == std::string::npos ? end : end - 1);
    const std::string body = modelBody().toStdString();
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
    // A ten-byte prefix plus 1990 body bytes makes 2000 bytes, matching the Content-Length both
    // gzip routes announce; gzipcut sends only the first 1000.
    const std::string gzip = "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03" + body.substr(0, 1990);
    const auto redirect = [&c](const std::string &to) {
        c.send("HTTP/1.1 302 Found\r\nLocation: " + to + "\r\nContent-Length: 0\r\n\r\n");
    };

    if (route == "404") {
        c.send("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found");
    } else if (route == "tofile") {
        redirect("file:///etc/hostname");
    } else if (route == "toftp") {
        redirect("ftp://127.0.0.1/vocals.onnx");
    } else if (route == "loop") {
        redirect("/loop/vocals.onnx");
    } else if (route == "chunked") {
        std::string chunks;
        // 65536-byte chunks, each preceded by its size in hex; 300000 bytes give four full chunks
        // and a last one of 37856, then the zero-size chunk ends the body.
        for (size_t at = 0; at < body.size(); at += 65536) {
            const std::string part = body.substr(at, 65536);
            chunks += QByteArray::number(qulonglong(part.size()), 16).toStdString() + "\r\n" +
                      part + "\r\n";
        }
        c.send(ok + "Transfer-Encoding: chunked\r\n\r\n" + chunks + "0\r\n\r\n");
    } else if (route == "chunkcut") {
        // A single chunk of 0x3e8 = 1000 bytes and no closing zero-size chunk.
        c.send(ok + "Transfer-Encoding: chunked\r\n\r\n3e8\r\n" + body.substr(0, 1000) + "\r\n");
    } else if (route == "gzipcut") {
        c.send(ok + "Content-Encoding: gzip\r\nContent-Length: 2000\r\n\r\n" +
               gzip.substr(0, 1000));
    } else if (route == "gzip") {
        c.send(ok + "Content-Encoding: gzip\r\nContent-Length: 2000\r\n\r\n" + gzip);
    } else if (route == "206") {
        // A partial answer to a request that asked for no range.
        c.send("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-999/300000\r\n"
               "Content-Length: 1000\r\n\r\n" +
               body.substr(0, 1000));
    } else if (route == "204") {
        c.send("HTTP/1.1 204 No Content\r\n\r\n");
    } else if (route == "empty") {
        c.send(ok + "Content-Length: 0\r\n\r\n");
    } else if (route == "html") {
        const std::string page = "<!DOCTYPE html><html><body>Sign in</body></html>";
        c.send("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
               std::to_string(page.size()) + "\r\n\r\n" + page);
    } else if (route == "silent") {
        // Accepts the connection and never writes, so only the transfer timeout can end the
        // download.
        c.holdOpen();
    } else if (route == "statusonly") {
        // Sends the status line with no headers and then nothing more.
        c.send("HTTP/1.1 200 OK\r\n");
        c.holdOpen();
    } else if (route == "stall") {
        // Promises 300000 bytes, sends 1000 and then stalls.
        c.send(ok + "Content-Length: 300000\r\n\r\n" + body.substr(0, 1000));
        c.holdOpen();
    } else if (route == "endless") {
        // The chunk size 10000 in hex is 65536, matching the body slice; sending repeats until
        // send fails, once the client has gone.
        const std::string chunk = "10000\r\n" + body.substr(0, 65536) + "\r\n";
        c.send(ok + "Transfer-Encoding: chunked\r\n\r\n");
        while (c.send(chunk)) {
        }
    } else if (route == "longer") {
        // Sends 1100 bytes after announcing 1000; the row expects only the first 1000 in the file.
        c.send(ok + "Content-Length: 1000\r\nConnection: close\r\n\r\n" + body.substr(0, 1100));
    } else if (route == "closeclean") {
        // No length at all; closing the connection is the only sign the body ended.
        c.send(ok + "Connection: close\r\n\r\n" + body);
    } else if (route == "closereset") {
        // Sends 1000 bytes with no length and then resets the connection.
        c.send(ok + "Connection: close\r\n\r\n" + body.substr(0, 1000));
        c.reset();
    }
}

// The visible non-modal failure boxes of the download rows.
QList<QMessageBox *> failureBoxes()
{
    QList<QMessageBox *> boxes;
    // Only visible top-level message boxes are collected, so boxes already closed are not counted.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            boxes << box;
    return boxes;
}

void closeFailureBoxes()
{
    for (QMessageBox *box : failureBoxes())
        box->close();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing target compares equal to an empty
    // QByteArray.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // True only when the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QStringList filesIn(const QString &dir)
{
    // Folders and hidden files are listed too, so a leftover part file or directory shows up in a
    // comparison.
    return QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}
} // namespace

// Model downloads against a repository on the loopback interface.
class TestDownloader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void downloadOutcome_data();
    void downloadOutcome();
    void hostileAnswer_data();
    void hostileAnswer();
    void failureToStartLeavesRowReady();
    void secondInitReplacesTool();
    void rowDownloadsAndTurnsPresent();
    void stopThenStartFetchesFromZero();
    void missingSaveFolderWarns();
    void moveFailureIsReported();
    void moveAcrossFileSystems();
    void failedMoveKeepsTarget_data();
    void failedMoveKeepsTarget();
    void presence_data();
    void presence();
    void percentage_data();
    void percentage();

private:
    std::unique_ptr<LoopbackRepository> repo;
    std::unique_ptr<ScriptedHttpServer> hostile;
};

void TestDownloader::initTestCase()
{
    // Runs once before all tests, so no system proxy stands between the client and 127.0.0.1.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    repo = std::make_unique<LoopbackRepository>();
    hostile = std::make_unique<ScriptedHttpServer>(&misbehave);
}

void TestDownloader::downloadOutcome_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("name");
    // olderFile puts a file with other bytes at the target first; complete says whether the
    // download must succeed.
    QTest::addColumn<bool>("olderFile");
    QTest::addColumn<bool>("complete");
    QTest::newRow("complete") << "files"
                              << "vocals.onnx" << false << true;
    QTest::newRow("replaces older file") << "files"
                                         << "vocals.onnx" << true << true;
    QTest::newRow("redirect") << "redirect"
                              << "realesrmodels.zip" << false << true;
    QTest::newRow("404") << "files"
                         << "missing.onnx" << false << false;
    QTest::newRow("500") << "status500"
                         << "vocals.onnx" << false << false;
    QTest::newRow("cut mid-body") << "cut"
                                  << "vocals.onnx" << false << false;
    QTest::newRow("failure keeps older file") << "cut"
                                              << "vocals.onnx" << true << false;
}

void TestDownloader::downloadOutcome()
{
    QFETCH(QString, route);
    QFETCH(QString, name);
    QFETCH(bool, olderFile);
    QFETCH(bool, complete);

    QTemporaryDir saveDir;
    const QString target = saveDir.filePath(name);
    if (olderFile) {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("older model");
    }
    DownloadListOBJ obj;
    obj.init_obj(name, "(1MB)", repo->address(route, name), saveDir.path());
    // The partial file is kept in a folder of its own, never at the target, so a failed download
    // cannot touch the save folder.
    QVERIFY(obj.tmpPath != saveDir.path());
    QSignalSpy finished(obj.tool, &DownloadTool::sigDownloadFinished);
    QSignalSpy failed(obj.tool, &DownloadTool::sigDownloadFailed);
    QSignalSpy moveFailed(&obj, &DownloadListOBJ::moveFailedSig);

    obj.startDownload();
    QVERIFY(obj.isDownloading);
    // Waits up to 20 s for either signal; the short wait after it catches a late second signal or
    // a move failure.
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() + failed.count() > 0, 20000);
    QTest::qWait(50);
    QCOMPARE(finished.count(), complete ? 1 : 0);
    QCOMPARE(failed.count(), complete ? 0 : 1);
    QCOMPARE(moveFailed.count(), 0);
    // Nothing is left in the private folder: moved out, or removed.
    QCOMPARE(filesIn(obj.tmpPath), QStringList());
    if (complete) {
        QCOMPARE(readFile(target), modelBody());
        QVERIFY(obj.isLocal);
        QVERIFY(!obj.isDownloading);
        QCOMPARE(obj.progress, 100);
        // Only the downloaded file is left in the save folder.
        QCOMPARE(filesIn(saveDir.path()), QStringList{name});
    } else if (olderFile) {
        // A failed download keeps the older file exactly as it was.
        QCOMPARE(readFile(target), QByteArray("older model"));
    } else {
        QCOMPARE(filesIn(saveDir.path()), QStringList());
        QVERIFY(!obj.isLocal);
    }
}

void TestDownloader::hostileAnswer_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QByteArray>("result"); // the file's bytes; empty when the download fails
    const QByteArray failed;
    QTest::newRow("404") << "404" << failed;
    QTest::newRow("redirect to file:") << "tofile" << failed;
    QTest::newRow("redirect to ftp:") << "toftp" << failed;
    QTest::newRow("redirect loop") << "loop" << failed;
    QTest::newRow("cut chunked body") << "chunkcut" << failed;
    QTest::newRow("truncated gzip") << "gzipcut" << failed;
    QTest::newRow("gzip despite identity") << "gzip" << failed;
    QTest::newRow("206") << "206" << failed;
    QTest::newRow("204") << "204" << failed;
    QTest::newRow("empty 200") << "empty" << failed;
    QTest::newRow("HTML 200") << "html" << failed;
    QTest::newRow("silent after accept") << "silent" << failed;
    QTest::newRow("silent after the status line") << "statusonly" << failed;
    QTest::newRow("silent mid-body") << "stall" << failed;
    QTest::newRow("endless body") << "endless" << failed;
    // HTTP/1.1 ends the body at the announced length; what follows is not part of it.
    QTest::newRow("longer than announced") << "longer" << modelBody().left(1000);
    // The end of a body without length cannot be told from a broken connection (over HTTP/1,
    // not even for a chunked body: Qt can end one cut between chunks as complete).
    QTest::newRow("chunked, no length") << "chunked" << failed;
    QTest::newRow("no length, clean close") << "closeclean" << failed;
    QTest::newRow("no length, reset") << "closereset" << failed;
}

void TestDownloader::hostileAnswer()
{
    QFETCH(QString, route);
    QFETCH(QByteArray, result);

    QTemporaryDir saveDir;
    const QString target = saveDir.filePath("vocals.onnx");
    // Every row starts with an older file at the target, which a failure must leave intact.
    QVERIFY(writeFile(target, "older model"));
    DownloadListOBJ obj;
    obj.init_obj("vocals.onnx", "(1MB)", hostile->base() + "/" + route + "/vocals.onnx",
                 saveDir.path());
    obj.isLocal = false; // offered again, as after the user removed it
    obj.tool->transferTimeoutMs = 1000;
    // 2 << 20 is 2097152 bytes, below what the endless route keeps sending; the timeout and the 10
    // s check below keep the silent and stalled rows short.
    obj.tool->maxBytes = 2 << 20;
    // The row wraps obj at index 0, so its button starts the download as a user would.
    DownloadCustomItem row(&obj, 0);
    QSignalSpy finished(obj.tool, &DownloadTool::sigDownloadFinished);
    QSignalSpy failed(obj.tool, &DownloadTool::sigDownloadFailed);

    QElapsedTimer clock;
    clock.start();
    row.ui.pushButton->click();
    QVERIFY(obj.isDownloading);
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() + failed.count() > 0, 15000);
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QTest::qWait(50);

    // Every request must ask for the identity encoding, whatever the row's answer is.
    QVERIFY(QString::fromStdString(hostile->lastRequest()).contains("Accept-Encoding: identity"));
    QCOMPARE(filesIn(obj.tmpPath), QStringList());
    QVERIFY(!obj.isDownloading);
    // The row hides its progress bar once the download ends either way.
    QVERIFY(row.ui.progressBar->isHidden());
    if (!result.isEmpty()) {
        QCOMPARE(failed.count(), 0);
        QCOMPARE(readFile(target), result);
        QVERIFY(obj.isLocal);
        return;
    }
    QCOMPARE(finished.count(), 0);
    QCOMPARE(failed.count(), 1);
    // The failure reason is printed to the test output to help read failing rows.
    qDebug() << "reason:" << failed.first().first().toString();
    QCOMPARE(readFile(target), QByteArray("older model"));
    QCOMPARE(filesIn(saveDir.path()), QStringList{"vocals.onnx"});
    // A failure resets progress to zero and brings the button back with its start label.
    QCOMPARE(obj.progress, 0);
    QCOMPARE(row.ui.pushButton->text(), QString("下载"));
    QVERIFY(!row.ui.pushButton->isHidden());

    // The reason is shown without holding up the window.
    QVERIFY(!QApplication::activeModalWidget());
    const auto boxes = failureBoxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes.first()->text().startsWith("模型下载失败\nvocals.onnx\n"));
    closeFailureBoxes();

    // The next press starts again.
    row.ui.pushButton->click();
    QVERIFY(obj.isDownloading);
    QVERIFY(!row.ui.progressBar->isHidden());
    // Stops the restarted download before the objects go out of scope at the end of the test.
    obj.stopDownload();
}

void TestDownloader::failureToStartLeavesRowReady()
{
    // No address that can be fetched: the press ends at once with the reason.
    QTemporaryDir saveDir;
    DownloadListOBJ obj;
    obj.init_obj("vocals.onnx", "", "ftp://127.0.0.1/vocals.onnx", saveDir.path());
    DownloadCustomItem row(&obj, 0);
    QSignalSpy failed(obj.tool, &DownloadTool::sigDownloadFailed);
    row.ui.pushButton->click();
    // Read right after the click with no waiting, so the failure is reported within the press
    // itself.
    QCOMPARE(failed.count(), 1);
    QVERIFY(!obj.isDownloading);
    QVERIFY(row.ui.progressBar->isHidden());
    QCOMPARE(row.ui.pushButton->text(), QString("下载"));
    QCOMPARE(failureBoxes().size(), 1);
    closeFailureBoxes();
}

void TestDownloader::secondInitReplacesTool()
{
    QTemporaryDir saveDir;
    DownloadListOBJ obj;
    // The silent route never answers, so the first download is still pending when init_obj runs
    // again.
    obj.init_obj("vocals.onnx", "", hostile->base() + "/silent/vocals.onnx", saveDir.path());
    // QPointer becomes null once the first tool is deleted, which the re-init must do.
    QPointer<DownloadTool> first = obj.tool;
    obj.startDownload();
    obj.init_obj("vocals.onnx", "", repo->address("files", "vocals.onnx"), saveDir.path());
    QVERIFY(!first);
    QVERIFY(!obj.isDownloading);
    // The spy is put on the new tool that init_obj created, not the one started before.
    QSignalSpy finished(obj.tool, &DownloadTool::sigDownloadFinished);
    obj.startDownload();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QCOMPARE(readFile(saveDir.filePath("vocals.onnx")), modelBody());
}

void TestDownloader::rowDownloadsAndTurnsPresent()
{
    QTemporaryDir saveDir;
    DownloadListOBJ obj;
    obj.init_obj("vocals.onnx", "(42.8MB)", repo->address("files", "vocals.onnx"), saveDir.path());
    DownloadListWidgetsClass list;
    list.addData({&obj});
    // reloadData builds the row widgets for the entries given to addData.
    list.reloadData();
    QCOMPARE(list.count(), 1);
    auto *row = qobject_cast<DownloadCustomItem *>(list.itemWidget(list.item(0)));
    QVERIFY(row);
    QCOMPARE(list.item(0)->sizeHint(), QSize(416, 58));
    QCOMPARE(row->ui.name_label->text(), QString("vocals.onnx"));
    QCOMPARE(row->ui.infolabel->text(), QString("(42.8MB)"));
    QCOMPARE(row->ui.pushButton->text(), QString("下载"));
    QVERIFY(!row->ui.pushButton->isHidden());
    QVERIFY(row->ui.progressBar->isHidden());

    QSignalSpy finished(obj.tool, &DownloadTool::sigDownloadFinished);
    row->ui.pushButton->click();
    QVERIFY(obj.isDownloading);
    QVERIFY(!row->ui.progressBar->isHidden());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QVERIFY(obj.isLocal);
    // Once the file is present, both the button and the progress bar are hidden for good.
    QVERIFY(row->ui.pushButton->isHidden());
    QVERIFY(row->ui.progressBar->isHidden());
    QCOMPARE(readFile(saveDir.filePath("vocals.onnx")), modelBody());
}

void TestDownloader::stopThenStartFetchesFromZero()
{
    QTemporaryDir saveDir;
    repo->hold = true;
    DownloadListOBJ obj;
    obj.init_obj("vocals.onnx", "", repo->address("hold", "vocals.onnx"), saveDir.path());
    QSignalSpy progress(obj.tool, &DownloadTool::sigProgress);
    QSignalSpy finished(obj.tool, &DownloadTool::sigDownloadFinished);

    obj.startDownload();
    // Waits until the first 4096 bytes of the held reply are reported.
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(0).toLongLong() >= 4096,
                             20000);
    // 4096 of 300000 is 1.37 percent and the trickle stops at 8192, 2.7 percent, so the value
    // stays between 1 and 3.
    QVERIFY(obj.progress >= 1 && obj.progress <= 3); // about 4096 of 300000
    QVERIFY(QFile::exists(obj.tmpPath + "/vocals.onnx.part"));
    // Stopping removes the part file and resets progress without sending a finished signal.
    obj.stopDownload();
    QVERIFY(!obj.isDownloading);
    QCOMPARE(obj.progress, 0);
    QCOMPARE(filesIn(obj.tmpPath), QStringList());
    QCOMPARE(finished.count(), 0);

    repo->hold = false;
    obj.startDownload();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QCOMPARE(readFile(saveDir.filePath("vocals.onnx")), modelBody());
    // Two requests to /hold and none with a Range header: the second start fetches the whole file
    // again.
    QCOMPARE(repo->requestsTo("/hold/"), 2);
    QCOMPARE(repo->rangeRequests.load(), 0);
}

void TestDownloader::missingSaveFolderWarns()
{
    QTemporaryDir base;
    const QString missing = base.filePath("gone");
    DownloadListOBJ obj;
    // The route has no handler; it is there to show that no request is sent at all.
    obj.init_obj("vocals.onnx", "", repo->address("nowhere", "vocals.onnx"), missing);
    DownloadCustomItem row(&obj, 0);

    QString text;
    QStringList buttons;
    // A zero-delay timer fires inside the modal box's own event loop, so it can read the box and
    // close it while the click is still running.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        text = box->text();
        for (QAbstractButton *b : box->buttons())
            buttons << b->text();
        box->close();
    });
    row.ui.pushButton->click();
    QCOMPARE(text, "错误!输出目录不存在\n" + missing + "\n请重新设置保存路径");
    QCOMPARE(buttons, QStringList{"OK"});
    QVERIFY(!obj.isDownloading);
    QTest::qWait(50);
    QCOMPARE(repo->requestsTo("/nowhere/"), 0);
}

void TestDownloader::moveFailureIsReported()
{
    QTemporaryDir base;
    const QString saveDir = base.filePath("models");
    QVERIFY(QDir().mkpath(saveDir));
    DownloadListOBJ obj;
    obj.init_obj("vocals.onnx", "", repo->address("files", "vocals.onnx"), saveDir);
    DownloadCustomItem row(&obj, 0);
    QSignalSpy moveFailed(&obj, &DownloadListOBJ::moveFailedSig);
    // The folder is removed after init_obj, so the download runs and only the final move into the
    // save folder fails.
    QVERIFY(QDir(saveDir).removeRecursively());

    obj.startDownload();
    QTRY_COMPARE_WITH_TIMEOUT(moveFailed.count(), 1, 20000);
    QVERIFY(!obj.isLocal);
    QVERIFY(!obj.isDownloading);
    // QTRY waits for the box to be shown after the move failure is signalled.
    QTRY_COMPARE(failureBoxes().size(), 1);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(failureBoxes().first()->text().startsWith("模型文件移动失败\n"));
    QCOMPARE(row.ui.pushButton->text(), QString("下载"));
    closeFailureBoxes();
}

void TestDownloader::moveAcrossFileSystems()
{
    QTemporaryDir here;
    // The shared memory folder is used as a second file system; the test is skipped when it is
    // missing or lies on the same device.
    QTemporaryDir shm("/dev/shm/miravo-test-XXXXXX");
    struct stat a
    {
    }, b{};
    if (!shm.isValid() || stat(QFile::encodeName(here.path()), &a) != 0 ||
        stat(QFile::encodeName(shm.path()), &b) != 0 || a.st_dev == b.st_dev)
        QSKIP("no second file system at hand");

    const QString source = shm.filePath("realesrmodels.zip");
    QVERIFY(writeFile(source, modelBody()));
    const QString target = here.filePath("realesrmodels.zip");
    QVERIFY(writeFile(target, "old"));

    QString error;
    // The move must replace the existing "old" file across devices and leave no source behind.
    QVERIFY2(DownloadListOBJ::moveFile(source, target, &error), qPrintable(error));
    QCOMPARE(readFile(target), modelBody());
    QVERIFY(!QFile::exists(source));
    QCOMPARE(filesIn(here.path()), QStringList{"realesrmodels.zip"});

    // A folder in the way is not replaced, and the source stays.
    QVERIFY(QDir(here.path()).mkdir("vocals.onnx"));
    QFile again(shm.filePath("vocals.onnx"));
    QVERIFY(again.open(QIODevice::WriteOnly));
    again.close();
    QVERIFY(!DownloadListOBJ::moveFile(again.fileName(), here.filePath("vocals.onnx"), &error));
    QVERIFY(QFile::exists(again.fileName()));
}

void TestDownloader::failedMoveKeepsTarget_data()
{
    QTest::addColumn<bool>("sourceIsFolder");
    QTest::newRow("missing source") << false;
    QTest::newRow("source is a folder") << true;
}

void TestDownloader::failedMoveKeepsTarget()
{
    QFETCH(bool, sourceIsFolder);
    QTemporaryDir dir;
    const QString source = dir.filePath("download/vocals.onnx");
    // mkpath makes either the source itself as a folder or only its parent, which leaves the
    // source missing.
    QVERIFY(QDir().mkpath(sourceIsFolder ? source : dir.filePath("download")));
    const QString target = dir.filePath("vocals.onnx");
    QVERIFY(writeFile(target, "the user's model"));

    QString error;
    QVERIFY(!DownloadListOBJ::moveFile(source, target, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readFile(target), QByteArray("the user's model"));
    // A failed move leaves no extra file or temporary copy next to the target.
    QCOMPARE(filesIn(dir.path()), QStringList({"download", "vocals.onnx"}));
}

void TestDownloader::presence_data()
{
    QTest::addColumn<QString>("entry"); // what lies in the save folder
    QTest::addColumn<bool>("asFolder");
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<bool>("present");
    QTest::newRow("file") << "vocals.onnx" << false << true << true;
    // A folder with the right name counts as present; the name match is case-sensitive, so
    // Vocals.onnx does not.
    QTest::newRow("folder") << "vocals.onnx" << true << true << true;
    QTest::newRow("other case") << "Vocals.onnx" << false << true << false;
    QTest::newRow("other file") << "instrumental.onnx" << false << true << false;
    QTest::newRow("empty folder") << "" << false << true << false;
    QTest::newRow("no folder") << "" << false << false << false;
}

void TestDownloader::presence()
{
    QFETCH(QString, entry);
    QFETCH(bool, asFolder);
    QFETCH(bool, folderExists);
    QFETCH(bool, present);

    QTemporaryDir base;
    const QString saveDir = base.filePath("models");
    if (folderExists)
        QVERIFY(QDir().mkpath(saveDir));
    if (!entry.isEmpty()) {
        if (asFolder) {
            QVERIFY(QDir(saveDir).mkdir(entry));
        } else {
            QFile file(saveDir + "/" + entry);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
    DownloadListOBJ obj;
    obj.init_obj("vocals.onnx", "", repo->address("files", "vocals.onnx"), saveDir);
    QCOMPARE(obj.isLocal, present);
    DownloadCustomItem row(&obj, 0);
    QCOMPARE(row.ui.pushButton->isHidden(), present);
    QVERIFY(row.ui.progressBar->isHidden());

    // Once present, an entry stays present.
    if (present) {
        QVERIFY(QDir(saveDir).removeRecursively());
        // isBenDiFile does not clear isLocal after the entry has been removed.
        obj.isBenDiFile();
        QVERIFY(obj.isLocal);
    }
}

void TestDownloader::percentage_data()
{
    QTest::addColumn<qlonglong>("received");
    QTest::addColumn<qlonglong>("total");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("button");
    QTest::newRow("start") << 0LL << 1000LL << 0 << "下载";
    // 5 of 1000 is 0.5 percent, which becomes 0, and the button keeps its start label while the
    // percentage is 0.
    QTest::newRow("below one") << 5LL << 1000LL << 0 << "下载";
    // 999 of 1000 gives 99, not 100, so the percentage is cut down rather than rounded.
    QTest::newRow("999 of 1000") << 999LL << 1000LL << 99 << "停止";
    QTest::newRow("1000 of 1000") << 1000LL << 1000LL << 100 << "停止";
    // An unknown total of -1 or a total of 0 gives 0 percent instead of dividing by the total.
    QTest::newRow("size unknown") << 5000LL << -1LL << 0 << "下载";
    QTest::newRow("size zero") << 5000LL << 0LL << 0 << "下载";
}

void TestDownloader::percentage()
{
    QFETCH(qlonglong, received);
    QFETCH(qlonglong, total);
    QFETCH(int, percent);
    QFETCH(QString, button);

    QTemporaryDir saveDir;
    DownloadListOBJ obj;
    obj.init_obj("vocals.onnx", "", repo->address("files", "vocals.onnx"), saveDir.path());
    DownloadCustomItem row(&obj, 0);
    // invokeMethod calls the slot directly here, since the tool lives in this thread, so the
    // results are visible on the next line.
    QVERIFY(QMetaObject::invokeMethod(obj.tool, "networkReplyProgress", Q_ARG(long long, received),
                                      Q_ARG(long long, total)));
    // A progress report alone marks the object as downloading and shows the bar, even though no
    // download was started.
    QVERIFY(obj.isDownloading);
    QCOMPARE(obj.progress, percent);
    QCOMPARE(row.ui.pushButton->text(), button);
    QVERIFY(!row.ui.progressBar->isHidden());
    QCOMPARE(row.ui.progressBar->value(), percent);
}

// QTEST_MAIN creates the QApplication that the rows and message boxes need.
QTEST_MAIN(TestDownloader)
#include "tst_downloader.moc"
