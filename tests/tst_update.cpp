/*
 * Tests the update check end to end by pointing it at sites on the loopback address. A settable
 * loopback HTTP site, or a scripted site that stalls, is chosen through the MIRAVO_WEB_BASE
 * environment variable. An UpdateManager then checks against it while standard output and error
 * are captured. Data rows cover which fields each platform reads, how status codes, malformed JSON
 * and version comparisons decide an offer and what is logged, and the deadlines, cancelling and
 * quitting of background checks. The offer dialog's buttons, text and stored skip version are
 * tested too, with modal boxes answered by a polling timer so the run never blocks.
 */
#include "Globals.h"
#include "ScriptedHttpServer.h"
#include "StartUp.h"
#include "UpdateCheckTask.h"
#include "UpdateFields.h"
#include "UpdateManager.h"
#include "UrlCatcher.h"

#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <httplib.h>

#include <atomic>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

namespace {
// Settings key for a skipped version; checkUpdate seeds it before a check and dialog reads it back
// after the Save button.
const QString kSkipKey = QStringLiteral("info/skipVersion");
// A one-page answer offering version 1.2 with notes "Faster" in the macOS fields, shared by
// several tests and by the trickling site.
const char *const kMacPage = R"([{"id":7,"acf":{"mac_version":1.2,"mac_new_content":"Faster"}}])";

// What the loopback site answers to every GET.
struct Answer
{
    // HTTP status sent back; the body goes out as JSON whatever the status, and an empty location
    // sends no Location header.
    int status = 200;
    std::string body;
    std::string location;
};

// A web site on 127.0.0.1 serving one settable answer, on its own thread.
class LoopbackSite
{
public:
    // An SSL server can be passed in so it reuses the same handler; null means a plain HTTP
    // server.
    explicit LoopbackSite(std::unique_ptr<httplib::Server> server = nullptr)
        : m_server(server ? std::move(server) : std::make_unique<httplib::Server>())
    {
        // The catch-all handler runs on the server thread while tests call answer and lastTarget
        // from the main thread, hence the mutex. It records only the path and the slug parameter,
        // so a request for /wp-json/wp/v2/pages?slug=miravo is stored exactly as that.
        m_server->Get(".*", [this](const httplib::Request &request, httplib::Response &response) {
            std::lock_guard lock(m_mutex);
            m_lastTarget = request.path + "?slug=" + request.get_param_value("slug");
            response.status = m_answer.status;
            if (!m_answer.location.empty())
                response.set_header("Location", m_answer.location);
            response.set_content(m_answer.body, "application/json");
        });
        // Binding before listening fixes the port, so base() is right before any request arrives.
        m_port = m_server->bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        // Busy-waits until the server runs, so a check started right after construction finds it
        // listening.
        while (!m_server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // stop must come before join, because listen_after_bind blocks its thread until the server
    // stops.
    ~LoopbackSite()
    {
        m_server->stop();
        m_thread.join();
    }

    QByteArray base(const char *scheme = "http") const
    {
        return QByteArray(scheme) + "://127.0.0.1:" + QByteArray::number(m_port);
    }
    // Replaces the answer for all later requests, under the same lock the handler takes.
    void answer(const Answer &answer)
    {
        std::lock_guard lock(m_mutex);
        m_answer = answer;
    }
    std::string lastTarget()
    {
        std::lock_guard lock(m_mutex);
        return m_lastTarget;
    }

private:
    std::unique_ptr<httplib::Server> m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    Answer m_answer;
    std::string m_lastTarget;
};

// Collects what the check writes to standard output and standard error.
class CapturedStreams
{
public:
    // Members initialise in declaration order, so both string streams exist before their buffers
    // replace those of cout and cerr; the old buffers are kept for the destructor.
    CapturedStreams()
        : m_out(std::cout.rdbuf(m_outText.rdbuf()))
        , m_err(std::cerr.rdbuf(m_errText.rdbuf()))
    {
    }
    // Output is captured until this object is destroyed, so tests put it in an inner scope when
    // later steps must not be captured.
    ~CapturedStreams()
    {
        std::cout.rdbuf(m_out);
        std::cerr.rdbuf(m_err);
    }
    QString out() const { return QString::fromStdString(m_outText.str()); }
    QString err() const { return QString::fromStdString(m_errText.str()); }

private:
    std::ostringstream m_outText;
    std::ostringstream m_errText;
    std::streambuf *m_out;
    std::streambuf *m_err;
};

// A port nobody listens on.
quint16 closedPort()
{
    // The system picks a free loopback port, which is returned after the listener closes, so
    // connections to it are expected to be refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// Answers the next modal message box from the event loop.
void answerNextMessageBox(const std::function<void(QMessageBox *)> &answer,
                          QObject *context = nullptr)
{
    // Polls every 10 ms because the box becomes the active modal widget only once its own event
    // loop runs, while the caller sits blocked in exec. The context object, if given, owns the
    // timer.
    auto *timer = new QTimer(context);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        // Ticks with no modal box do nothing; the first box found stops and deletes the timer, so
        // only one box is answered.
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            answer(box);
        }
    });
    timer->start(10);
}
} // namespace

// The update check against a loopback site, and the offer dialog.
class TestUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void platformFields_data();
    void platformFields();
    void checkUpdate_data();
    void checkUpdate();
    void unreachableSite_data();
    void unreachableSite();
    void untrustedCertificate();
    void slowSite_data();
    void slowSite();
    void slowCheckKeepsWindowRunning();
    void offerOpensOnGuiThread();
    void stopWhileRunning();
    void quitWhileChecking();
    void versionText_data();
    void versionText();
    void dialog_data();
    void dialog();
    void startUpSwitch();

private:
    // One loopback site serves all tests; it is created once in initTestCase and its answer is
    // reset by each test that needs one.
    std::unique_ptr<LoopbackSite> m_site;
};

void TestUpdate::initTestCase()
{
    // The running version 1.1 is what the expected log lines and dialog text are built on.
    QCoreApplication::setApplicationVersion("1.1");
    m_site = std::make_unique<LoopbackSite>();
    // The check reads its web base from this variable, so every request goes to the loopback site.
    qputenv("MIRAVO_WEB_BASE", m_site->base());
}

void TestUpdate::init()
{
    // Clearing settings drops any skip version a previous row stored; resetting the base undoes
    // tests that pointed it at other sites.
    QSettings(ORGANIZATION_Name, APPLICATION_Name).clear();
    qputenv("MIRAVO_WEB_BASE", m_site->base());
}

void TestUpdate::platformFields_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("kernel");
    QTest::addColumn<QString>("version");
    // Fields come only for macOS on darwin and for windows on winnt, with case ignored. The kernel
    // has to match too, so macOS on linux and ios on darwin get none.
    QTest::newRow("macOS") << "macos"
                           << "darwin"
                           << "mac_version";
    QTest::newRow("mac any case") << "MacOS"
                                  << "Darwin"
                                  << "mac_version";
    QTest::newRow("windows") << "windows"
                             << "winnt"
                             << "win_version";
    QTest::newRow("mac without darwin") << "macos"
                                        << "linux"
                                        << "";
    QTest::newRow("linux") << "debian"
                           << "linux"
                           << "";
    QTest::newRow("ios on darwin") << "ios"
                                   << "darwin"
                                   << "";
}

void TestUpdate::platformFields()
{
    QFETCH(QString, product);
    QFETCH(QString, kernel);
    QFETCH(QString, version);
    const auto fields = updateFieldsFor(product, kernel);
    // An empty expected version means no fields at all.
    QCOMPARE(fields.has_value(), !version.isEmpty());
    if (fields) {
        QCOMPARE(QString::fromStdString(fields->version), version);
        // The notes field name follows from the version name: "mac_version" becomes
        // "mac_new_content".
        QCOMPARE(QString::fromStdString(fields->content),
                 QString(version).replace("version", "new_content"));
    }
}

void TestUpdate::checkUpdate_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<QString>("product");
    QTest::addColumn<double>("skipped");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<double>("latest");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("log"); // expected in the output; "-" for nothing written

    const QByteArray mac = kMacPage;
    const QByteArray none;
    // An empty expected log passes with any output, since every string contains the empty string;
    // "-" demands that nothing was written.
    QTest::newRow("newer with notes")
        << 200 << mac << none << "macos" << 0.0 << true << 1.2 << "Faster"
        << "有新版本:1.2本地版本为：1.1";
    QTest::newRow("windows fields")
        << 200 << QByteArray(R"([{"acf":{"win_version":1.5,"win_new_content":"修复"}}])") << none
        << "windows" << 0.0 << true << 1.5 << "修复"
        << "更新内容:修复";
    QTest::newRow("integer version")
        << 200 << QByteArray(R"([{"acf":{"mac_version":2,"mac_new_content":""}}])") << none
        << "macos" << 0.0 << true << 2.0 << ""
        << "";
    // A version equal to the stored skip is not offered; the next row shows that only a strictly
    // greater one, 1.3 over 1.2, is.
    QTest::newRow("equal to skipped") << 200 << mac << none << "macos" << 1.2 << false << 0.0 << ""
                                      << "没有新版本或者跳过1.2";
    QTest::newRow("newer than skipped")
        << 200 << QByteArray(R"([{"acf":{"mac_version":1.3,"mac_new_content":"x"}}])") << none
        << "macos" << 1.2 << true << 1.3 << "x"
        << "";
    // Equal to the running 1.1 is no offer either; the message names the version read.
    QTest::newRow("equal to running")
        << 200 << QByteArray(R"([{"acf":{"mac_version":1.1,"mac_new_content":"x"}}])") << none
        << "macos" << 0.0 << false << 0.0 << ""
        << "没有新版本或者跳过1.1";
    QTest::newRow("older") << 200
                           << QByteArray(R"([{"acf":{"mac_version":1.0,"mac_new_content":"x"}}])")
                           << none << "macos" << 0.0 << false << 0.0 << ""
                           << "";
    QTest::newRow("empty array") << 200 << QByteArray("[]") << none << "macos" << 0.0 << false
                                 << 0.0 << ""
                                 << "-";
    QTest::newRow("null page") << 200 << QByteArray("[null]") << none << "macos" << 0.0 << false
                               << 0.0 << ""
                               << "-";
    // Error statuses and redirects give no offer and no output. The redirects are not followed,
    // since checkUpdate requires the recorded target to stay the pages path.
    QTest::newRow("404") << 404 << mac << none << "macos" << 0.0 << false << 0.0 << ""
                         << "-";
    QTest::newRow("301") << 301 << QByteArray() << QByteArray("/elsewhere") << "macos" << 0.0
                         << false << 0.0 << ""
                         << "-";
    QTest::newRow("302") << 302 << mac << QByteArray("/elsewhere") << "macos" << 0.0 << false << 0.0
                         << ""
                         << "-";
    QTest::newRow("plain text") << 200 << QByteArray("hello") << none << "macos" << 0.0 << false
                                << 0.0 << ""
                                << "解析发生错误parse error at byte 1";
    // Cutting the page to its first 20 bytes makes the parser report byte 21, one past the data.
    QTest::newRow("truncated json")
        << 200 << mac.left(20) << none << "macos" << 0.0 << false << 0.0 << ""
        << "parse error at byte 21";
    // Wrongly typed, missing or out-of-range values give no offer rather than a partial one.
    QTest::newRow("version as text")
        << 200 << QByteArray(R"([{"acf":{"mac_version":"1.2","mac_new_content":"x"}}])") << none
        << "macos" << 0.0 << false << 0.0 << ""
        << "";
    QTest::newRow("notes not text")
        << 200 << QByteArray(R"([{"acf":{"mac_version":1.2,"mac_new_content":5}}])") << none
        << "macos" << 0.0 << false << 0.0 << ""
        << "";
    QTest::newRow("notes missing") << 200 << QByteArray(R"([{"acf":{"mac_version":1.2}}])") << none
                                   << "macos" << 0.0 << false << 0.0 << ""
                                   << "";
    QTest::newRow("version out of range")
        << 200 << QByteArray(R"([{"acf":{"mac_version":1e999,"mac_new_content":"x"}}])") << none
        << "macos" << 0.0 << false << 0.0 << ""
        << "";
    // A null version, a missing acf, or only another platform's fields are reported as version 0.
    QTest::newRow("null version") << 200
                                  << QByteArray(
                                         R"([{"acf":{"mac_version":null,"mac_new_content":"x"}}])")
                                  << none << "macos" << 0.0 << false << 0.0 << ""
                                  << "没有新版本或者跳过0";
    QTest::newRow("only windows fields on mac")
        << 200 << QByteArray(R"([{"acf":{"win_version":9,"win_new_content":"x"}}])") << none
        << "macos" << 0.0 << false << 0.0 << ""
        << "没有新版本或者跳过0";
    QTest::newRow("no acf") << 200 << QByteArray(R"([{"id":1}])") << none << "macos" << 0.0 << false
                            << 0.0 << ""
                            << "没有新版本或者跳过0";
    QTest::newRow("acf not an object")
        << 200 << QByteArray(R"([{"acf":false}])") << none << "macos" << 0.0 << false << 0.0 << ""
        << "";
    QTest::newRow("page not an object")
        << 200 << QByteArray("[3]") << none << "macos" << 0.0 << false << 0.0 << ""
        << "";
    QTest::newRow("object at top") << 200 << QByteArray(R"({"acf":{"mac_version":9}})") << none
                                   << "macos" << 0.0 << false << 0.0 << ""
                                   << "";
    QTest::newRow("linux reads no fields")
        << 200
        << QByteArray(
               R"([{"acf":{"mac_version":9,"mac_new_content":"x","win_version":9,"win_new_content":"x"}}])")
        << none << "debian" << 0.0 << false << 0.0 << ""
        << "没有新版本或者跳过0";
}

void TestUpdate::checkUpdate()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, location);
    QFETCH(QString, product);
    QFETCH(double, skipped);
    QFETCH(bool, offered);
    QFETCH(double, latest);
    QFETCH(QString, notes);
    QFETCH(QString, log);

    // Zero means no key is stored, and a fresh manager then reads skip_version as 0, as the next
    // check requires.
    if (skipped != 0)
        QSettings(ORGANIZATION_Name, APPLICATION_Name).setValue(kSkipKey, skipped);
    m_site->answer({status, body.toStdString(), location.toStdString()});

    UpdateManager manager(1.1);
    QCOMPARE(manager.skip_version, skipped);
    bool result = false;
    CapturedStreams streams;
    // Only the windows product gets the winnt kernel; every other product, debian included, runs
    // against darwin.
    result = manager.check_update(product, product == "windows" ? "winnt" : "darwin");
    const QString written = streams.out() + streams.err();

    // Every row, including errors and redirects, must have requested the pages path with slug
    // miravo.
    QCOMPARE(m_site->lastTarget(), std::string("/wp-json/wp/v2/pages?slug=miravo"));
    QCOMPARE(result, offered);
    QCOMPARE(manager.has_new_version, offered);
    QCOMPARE(manager.latest_version, latest);
    QCOMPARE(QString::fromStdString(manager.new_content), notes);
    if (log == "-")
        QVERIFY2(written.isEmpty(), qPrintable(written));
    else
        QVERIFY2(written.contains(log), qPrintable(written));
}

void TestUpdate::unreachableSite_data()
{
    QTest::addColumn<QByteArray>("base");
    // Each base fails before any answer: a refused port, an unsupported scheme, a missing host,
    // and text that is not an address.
    QTest::newRow("closed port") << "http://127.0.0.1:" + QByteArray::number(closedPort());
    QTest::newRow("other scheme") << QByteArray("ftp://127.0.0.1");
    QTest::newRow("no host") << QByteArray("http://");
    QTest::newRow("not an address") << QByteArray("::::");
}

void TestUpdate::unreachableSite()
{
    QFETCH(QByteArray, base);
    qputenv("MIRAVO_WEB_BASE", base);
    UpdateManager manager(1.1);
    CapturedStreams streams;
    QVERIFY(!manager.check_update("macos", "darwin"));
    QVERIFY(!manager.has_new_version);
    // The error line is written to standard output, not standard error.
    QVERIFY2(streams.out().startsWith("HTTP error: "), qPrintable(streams.out()));
}

void TestUpdate::untrustedCertificate()
{
    // A site with a self-signed certificate: the check must not believe its answer.
    QTemporaryDir dir;
    const QString cert = dir.filePath("cert.pem");
    const QString key = dir.filePath("key.pem");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                              "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                              "-keyout", key, "-out", cert});
    // Without openssl, or if it fails or takes over 60 s, the test is skipped rather than failed.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        QSKIP("openssl could not make a certificate");

    // The SSL server reuses the loopback handler, so only the certificate differs from the plain
    // site.
    LoopbackSite site(std::make_unique<httplib::SSLServer>(cert.toLocal8Bit().constData(),
                                                           key.toLocal8Bit().constData()));
    site.answer({200, kMacPage, {}});
    qputenv("MIRAVO_WEB_BASE", site.base("https"));

    UpdateManager manager(1.1);
    CapturedStreams streams;
    QVERIFY(!manager.check_update("macos", "darwin"));
    QVERIFY(!manager.has_new_version);
    // The answer offers 1.2, yet the check must report a failed server verification and offer
    // nothing.
    QVERIFY2(streams.out().contains("SSLServerVerification"), qPrintable(streams.out()));
}

namespace {
// A site that answers slowly in one part of its answer, a byte every 100 ms, without end.
void trickle(ScriptedHttpServer::Connection &c)
{
    // The path prefix picks which part stalls. At 100 ms a byte, 1000 bytes take about 100 s, far
    // past any deadline used here.
    const std::string slowly(1000, 'x');
    const auto interval = std::chrono::milliseconds(100);
    if (c.path.find("/status/") == 0) {
        c.trickle("HTTP/1.1 200 OK" + slowly, interval);
    } else if (c.path.find("/header/") == 0) {
        c.send("HTTP/1.1 200 OK\r\n");
        c.trickle("X-Padding: " + slowly, interval);
    } else if (c.path.find("/body/") == 0) {
        // The declared 2000 bytes would take about 200 s to arrive, so the body never completes in
        // time.
        c.send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2000\r\n\r\n");
        c.trickle(kMacPage + std::string(2000, ' '), interval);
    } else if (c.path.find("/page/") == 0) {
        const std::string page = kMacPage;
        // The page path sends a complete answer at once with an exact Content-Length, for tests
        // that need a real offer.
        c.send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(page.size()) + "\r\n\r\n" + page);
    } else {
        // Any other path, such as the silent row, keeps the connection open without sending
        // anything.
        c.holdOpen();
    }
}
} // namespace

void TestUpdate::slowSite_data()
{
    QTest::addColumn<QString>("part");
    QTest::newRow("trickled status line") << "status";
    QTest::newRow("trickled header") << "header";
    QTest::newRow("trickled body") << "body";
    QTest::newRow("silent") << "silent";
}

void TestUpdate::slowSite()
{
    // Every pause is shorter than the read time-out; only the one deadline ends the exchange.
    QFETCH(QString, part);
    ScriptedHttpServer site(&trickle);
    qputenv("MIRAVO_WEB_BASE", (site.base() + "/" + part).toUtf8());

    UpdateManager manager(1.1);
    // The default deadline of 15000 ms is lowered to 1000. The 900 to 4000 ms window accepts
    // ending at the deadline and rejects waiting for the trickle.
    QCOMPARE(manager.answerTimeoutMs, 15000);
    manager.answerTimeoutMs = 1000;
    QElapsedTimer clock;
    clock.start();
    bool offered = true;
    QString written;
    {
        CapturedStreams streams;
        offered = manager.check_update("macos", "darwin");
        written = streams.out();
    }
    const qint64 elapsed = clock.elapsed();
    QVERIFY(!offered);
    QVERIFY(!manager.has_new_version);
    // The message names the deadline in force, here 1000 ms.
    QVERIFY2(written.startsWith("HTTP error: No complete answer within 1000 ms"),
             qPrintable(written));
    QVERIFY2(elapsed >= 900 && elapsed < 4000, qPrintable(QString::number(elapsed)));
}

void TestUpdate::slowCheckKeepsWindowRunning()
{
    // The check runs inside UpdateCheckTask while a 20 ms ticker counts event loop turns; over a
    // 1500 ms deadline that could reach about 75 ticks.
    ScriptedHttpServer site(&trickle);
    qputenv("MIRAVO_WEB_BASE", (site.base() + "/header").toUtf8());
    UpdateManager manager(1.1);
    manager.answerTimeoutMs = 1500;
    CapturedStreams streams;
    UpdateCheckTask task(manager);
    QSignalSpy finished(&task, &UpdateCheckTask::finished);

    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    task.start("macos", "darwin");
    // Running right after start shows that start returns without waiting for the check.
    QVERIFY(task.isRunning());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    // The loop ran all along: far more than one tick while the site held the check up.
    QVERIFY2(ticks >= 20, qPrintable(QString::number(ticks)));
    // The finished signal carries the result as its first argument, false here because the
    // deadline passed.
    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY(!task.isRunning());
}

void TestUpdate::offerOpensOnGuiThread()
{
    ScriptedHttpServer site(&trickle);
    // The page path answers fully, so the check finds 1.2 and opens an offer; the answerer records
    // its thread and cancels.
    qputenv("MIRAVO_WEB_BASE", (site.base() + "/page").toUtf8());
    UpdateManager manager(1.1);
    bool onGuiThread = false;
    QString text;
    answerNextMessageBox([&](QMessageBox *box) {
        onGuiThread = QThread::currentThread() == qApp->thread();
        text = box->text();
        box->button(QMessageBox::Cancel)->click();
    });
    CapturedStreams streams;
    QPointer<UpdateCheckTask> task = checkUpdateInBackground(manager, "macos", "darwin");
    QVERIFY(task);
    // The QPointer turns null once the task object is deleted.
    QTRY_VERIFY_WITH_TIMEOUT(!task, 10000); // deletes itself after the offer
    QVERIFY(onGuiThread);
    QVERIFY2(text.contains("最新版本 : 1.2"), qPrintable(text));
    QVERIFY(manager.has_new_version);
}

void TestUpdate::stopWhileRunning()
{
    // A check still running when its owner goes (the application quitting) ends at once and
    // reports nothing afterwards.
    ScriptedHttpServer site(&trickle);
    qputenv("MIRAVO_WEB_BASE", (site.base() + "/body").toUtf8());
    UpdateManager manager(1.1);
    auto task = std::make_unique<UpdateCheckTask>(manager);
    QSignalSpy finished(task.get(), &UpdateCheckTask::finished);
    CapturedStreams streams;
    task->start("macos", "darwin");
    // 300 ms lets the check reach the trickling body before it is stopped.
    QTest::qWait(300);
    QVERIFY(task->isRunning());

    QElapsedTimer clock;
    clock.start();
    // Up to 10 s is allowed, but the 5 s bound shows the stop cancelled the exchange rather than
    // waiting for the trickle or the deadline.
    task->stop(10000);
    QVERIFY(!task->isRunning());
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    task.reset();
    // Processing events after the task is gone would let any queued finished signal reach the spy.
    QTest::qWait(100);
    QCOMPARE(finished.count(), 0);
    QVERIFY(streams.out().contains("HTTP error: Canceled"));

    // The check cannot be started again once cancelled.
    QVERIFY(!manager.check_update("macos", "darwin"));
}

void TestUpdate::quitWhileChecking()
{
    // The application's event loop ends while a slow site holds the check up: the exit is not
    // held up for the deadline, and no offer follows.
    ScriptedHttpServer site(&trickle);
    qputenv("MIRAVO_WEB_BASE", (site.base() + "/header").toUtf8());
    UpdateManager manager(1.1);
    CapturedStreams streams;
    QPointer<UpdateCheckTask> task = checkUpdateInBackground(manager, "macos", "darwin");
    QSignalSpy finished(task.data(), &UpdateCheckTask::finished);
    // Quitting after 300 ms ends the exec below; without an early end, the /header site would hold
    // the check until the default deadline.
    QTimer::singleShot(300, qApp, &QCoreApplication::quit);
    QElapsedTimer clock;
    clock.start();
    qApp->exec();
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    // The task object survives the quit but has stopped; the test deletes it itself.
    QVERIFY(task);
    QVERIFY(!task->isRunning());
    QTest::qWait(100);
    QCOMPARE(finished.count(), 0);
    delete task;
}

void TestUpdate::versionText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // One decimal, rounded: 1.04 gives "1.0", 12.75 gives "12.8", and whole numbers gain ".0".
    QTest::newRow("1.1") << 1.1 << "1.1";
    QTest::newRow("2") << 2.0 << "2.0";
    QTest::newRow("1.04") << 1.04 << "1.0";
    QTest::newRow("12.75") << 12.75 << "12.8";
    QTest::newRow("0") << 0.0 << "0.0";
}

void TestUpdate::versionText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(UpdateManager::double_to_string(value)), text);
}

void TestUpdate::dialog_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("opened");
    // Ok opens the link, Save stores 2.0 as the skip version, and Cancel does neither; -1 means
    // pressing Escape, which must return Cancel.
    QTest::newRow("to update") << int(QMessageBox::Ok) << QVariant() << true;
    QTest::newRow("skip") << int(QMessageBox::Save) << QVariant(2.0) << false;
    QTest::newRow("next time") << int(QMessageBox::Cancel) << QVariant() << false;
    QTest::newRow("escape") << -1 << QVariant() << false;
}

void TestUpdate::dialog()
{
    QFETCH(int, button);
    QFETCH(QVariant, stored);
    QFETCH(bool, opened);

    UpdateManager manager(1.1);
    {
        CapturedStreams streams;
        // Output from set_new_version is captured in its own scope, which ends before the dialog
        // opens.
        manager.set_new_version(2, "Faster start");
    }

    QString title;
    QString text;
    QStringList buttonTexts;
    answerNextMessageBox([&](QMessageBox *box) {
        title = box->windowTitle();
        text = box->text();
        for (auto *b : box->buttons())
            buttonTexts << b->text();
        if (button < 0)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->button(QMessageBox::StandardButton(button))->click();
    });
    // The catcher's urls are checked below: the license link once after Ok, and nothing otherwise.
    UrlCatcher catcher;
    const auto choice = showUpdateDialog(manager);

    QCOMPARE(int(choice), button < 0 ? int(QMessageBox::Cancel) : button);
    QCOMPARE(title, QString("检测到新版本"));
    QCOMPARE(text,
             QString("检测到新版本\n\n本地版本 : 1.1\n最新版本 : 2.0\n\n更新内容: Faster start"));
    // Sorting makes the check independent of the order the box lays out its buttons.
    buttonTexts.sort();
    QCOMPARE(buttonTexts, QStringList({"下次再说", "去更新", "跳过本版本更新"}));

    const QVariant value = QSettings(ORGANIZATION_Name, APPLICATION_Name).value(kSkipKey);
    QCOMPARE(value.isValid(), stored.isValid());
    if (stored.isValid()) {
        QCOMPARE(value.toDouble(), stored.toDouble());
        // A fresh manager reads the stored skip back, so the choice outlives the manager that made
        // it.
        QCOMPARE(UpdateManager(1.1).skip_version, 2.0);
    }
    QCOMPARE(catcher.urls.size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(catcher.urls.first(), QUrl(QString::fromStdString(TO_URL_license)));
}

void TestUpdate::startUpSwitch()
{
    // Offer a newer version on every platform; on this system no field pair is read anyway.
    m_site->answer({200,
                    R"([{"acf":{"mac_version":9,"mac_new_content":"x","win_version":9,)"
                    R"("win_new_content":"x"}}])",
                    {}});
    QObject guard;
    // The guard owns the polling timer, so it is deleted when the test returns even if no box
    // opened; any box that does open is rejected.
    answerNextMessageBox([](QMessageBox *box) { box->reject(); }, &guard); // never block

    // The run environment is expected to set the switch, and with it set startUpdateCheck creates
    // no global manager.
    QVERIFY(qEnvironmentVariableIsSet("MIRAVO_NO_UPDATE_CHECK"));
    startUpdateCheck();
    QVERIFY(!MyUpdateManager_obj);

    // The value is saved and put back, so later tests see the same environment.
    const QByteArray saved = qgetenv("MIRAVO_NO_UPDATE_CHECK");
    qunsetenv("MIRAVO_NO_UPDATE_CHECK");
    {
        CapturedStreams streams;
        startUpdateCheck();
        QVERIFY(MyUpdateManager_obj);
        QCOMPARE(MyUpdateManager_obj->local_version, 1.1);
        // The check runs in the background; its task goes when it is done.
        QTRY_VERIFY_WITH_TIMEOUT(!qApp->findChild<UpdateCheckTask *>(), 10000);
    }
    qputenv("MIRAVO_NO_UPDATE_CHECK", saved);
    // The background check still reached the site with the same request.
    QCOMPARE(m_site->lastTarget(), std::string("/wp-json/wp/v2/pages?slug=miravo"));
#if !defined(Q_OS_MACOS) && !defined(Q_OS_WIN)
    // On other systems no field pair is read, so version 9 is not offered.
    QVERIFY(!MyUpdateManager_obj->has_new_version);
#endif
}

QTEST_MAIN(TestUpdate)
#include "tst_update.moc"
