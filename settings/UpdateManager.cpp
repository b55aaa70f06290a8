/*
 * Checks a web site for a newer version of the program. It builds an HTTP client for the site's
 * base address and fetches the page list for the app id through HttpDeadlineGet, with a
 * whole-exchange deadline and a size cap. It then reads the platform's version and release notes
 * from the first page's "acf" object. A version newer than the local one and not the skipped one
 * is stored by set_new_version. checkUpdateInBackground runs the check through UpdateCheckTask and
 * shows showUpdateDialog on the GUI thread; the dialog can save the offered version as skipped in
 * QSettings.
 */
#include "UpdateManager.h"

#include "Globals.h"
#include "HttpDeadlineGet.h"
#include "UpdateCheckTask.h"
#include "UpdateFields.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QPushButton>
#include <QSysInfo>
#include <QUrl>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>

// Set once by UpdateManager_to_init and never freed, so it outlives any check thread.
UpdateManager *MyUpdateManager_obj = nullptr;

namespace {
const QString kSkipVersionKey = QStringLiteral("info/skipVersion");
const char *const kPagePath = "/wp-json/wp/v2/pages?slug=";

// These are per-socket-call limits; answerTimeoutMs bounds the whole exchange separately.
constexpr time_t kReadWriteTimeoutSeconds = 5;
constexpr size_t kMaxAnswerBytes = 8 * 1024 * 1024;

// Client for the web site's base address ("scheme://host[:port][/prefix]"), plus the path
// prefix. https verifies the server's certificate; other schemes than http(s) give no client.
std::unique_ptr<httplib::Client> makeClient(const QString &base, std::string &pathPrefix)
{
    const QUrl url(base, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Rejects a URL that StrictMode finds invalid, a URL with an empty host and any scheme other
    // than http or https.
    if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https"))
        return nullptr;
    QString host = url.host();
    if (host.contains(':'))
        host = '[' + host + ']';
    const int port = url.port(scheme == "https" ? 443 : 80);
    const std::string address =
        QStringLiteral("%1://%2:%3").arg(scheme, host).arg(port).toStdString();

    auto client = std::make_unique<httplib::Client>(address);
    if (!client->is_valid())
        return nullptr;
    client->enable_server_certificate_verification(true);
    client->set_read_timeout(kReadWriteTimeoutSeconds);
    client->set_write_timeout(kReadWriteTimeoutSeconds);
    // A redirect comes back as its own 3xx status, which check_update rejects because it is not
    // 200.
    client->set_follow_location(false);

    // Trailing slashes are cut, so the prefix "/site/" becomes "/site" and joins kPagePath without
    // a double slash.
    pathPrefix = url.path().toStdString();
    while (!pathPrefix.empty() && pathPrefix.back() == '/')
        pathPrefix.pop_back();
    return client;
}
} // namespace

UpdateManager::UpdateManager(double localVersion)
    : app_id(APPID_license)
    , update_url(TO_URL_license)
    , local_version(localVersion)
    , settings(ORGANIZATION_Name, APPLICATION_Name)
    , exchange(std::make_shared<HttpDeadlineGet>())
{
    read_skip_version();
}

void UpdateManager::read_skip_version()
{
    // A missing key reads as 0.0.
    skip_version = settings.value(kSkipVersionKey, 0.0).toDouble();
}

void UpdateManager::save_skip_version()
{
    // Stores the version the dialog offered; sync writes it at once.
    settings.setValue(kSkipVersionKey, latest_version);
    settings.sync();
}

bool UpdateManager::check_update()
{
    return check_update(QSysInfo::productType(), QSysInfo::kernelType());
}

bool UpdateManager::check_update(const QString &productType, const QString &kernelType)
{
    std::string prefix;
    const auto client = makeClient(QString::fromStdString(webSiteBaseUrl()), prefix);
    if (!client) {
        std::cout << "HTTP error: "
                  << "invalid address " << webSiteBaseUrl() << std::endl;
        return false;
    }
    // Blocks until the answer arrives, the deadline passes, the size cap is hit or cancel_check is
    // called.
    const HttpAnswer answer =
        exchange->get(*client, prefix + kPagePath + app_id,
                      std::chrono::milliseconds(answerTimeoutMs), kMaxAnswerBytes);
    if (!answer.received) {
        std::cout << "HTTP error: " << answer.error << std::endl;
        return false;
    }
    // Any status other than 200, redirects included, returns false without a log line.
    if (answer.status != 200)
        return false;
    return evaluate(answer.body, productType, kernelType);
}

void UpdateManager::cancel_check()
{
    exchange->cancel();
}

bool UpdateManager::evaluate(const std::string &body, const QString &productType,
                             const QString &kernelType)
{
    using nlohmann::json;
    // Logs the reason and returns false, so each shape error ends the check with return
    // badShape(...).
    const auto badShape = [](const char *what) {
        std::cerr << "更新信息格式错误: " << what << std::endl;
        return false;
    };
    double newest = 0;
    std::string notes;
    try {
        const json pages = json::parse(body);
        if (!pages.is_array())
            return badShape("not an array");
        // An empty list or a null first page means the page was not found: false, with no log
        // line.
        if (pages.empty() || pages[0].is_null())
            return false;
        const json &page = pages[0];
        if (!page.is_object())
            return badShape("page is not an object");
        const auto acf = page.find("acf");
        if (acf != page.end()) {
            if (!acf->is_object())
                return badShape("acf is not an object");
            // With no fields for this system, version is end() and newest stays 0.
            const auto fields = updateFieldsFor(productType, kernelType);
            const auto version = fields ? acf->find(fields->version) : acf->end();
            // A missing or null version leaves newest at 0, which the check below rejects for any
            // local_version of 0 or more.
            if (version != acf->end() && !version->is_null()) {
                if (!version->is_number())
                    return badShape("version is not a number");
                newest = version->get<double>();
                // at() throws out_of_range when the notes member is missing, and get throws
                // type_error when it is not a string. Both are json::exception, so the whole check
                // fails as a bad shape.
                notes = acf->at(fields->content).get<std::string>();
            }
        }
    } catch (const json::parse_error &e) {
        std::cerr << "解析发生错误parse error at byte " << e.byte << std::endl;
        return false;
    } catch (const json::exception &e) {
        return badShape(e.what());
    }

    // Compares doubles for exact equality with the skipped version. With local 1.2 and newest 1.3,
    // a skip of 1.3 gives false and a skip of 0 offers 1.3.
    if (newest == skip_version || !(newest > local_version)) {
        std::cout << "没有新版本或者跳过" << newest << std::endl;
        return false;
    }
    set_new_version(newest, notes);
    return true;
}

void UpdateManager::set_new_version(double version, const std::string &content)
{
    has_new_version = true;
    latest_version = version;
    new_content = content;
    std::cout << "有新版本:" << latest_version << "本地版本为：" << local_version << "\n"
              << std::endl;
    std::cout << "更新内容:" << new_content << std::endl;
}

std::string UpdateManager::double_to_string(const double &value)
{
    // Shows one decimal: 2 gives "2.0" and 1.23 gives "1.2".
    return QString::number(value, 'f', 1).toStdString();
}

QMessageBox::StandardButton showUpdateDialog(UpdateManager &manager)
{
    const QString title = QObject::tr("检测到新版本");
    const QString text =
        title + "\n\n" + QObject::tr("本地版本") + " : " +
        QString::fromStdString(UpdateManager::double_to_string(manager.local_version)) + "\n" +
        QObject::tr("最新版本") + " : " +
        QString::fromStdString(UpdateManager::double_to_string(manager.latest_version)) + "\n\n" +
        QObject::tr("更新内容") + ": " + QString::fromStdString(manager.new_content);

    // The three standard buttons stand for go to update, skip this version and later; only their
    // labels change below.
    QMessageBox box(QMessageBox::NoIcon, title, text,
                    QMessageBox::Ok | QMessageBox::Save | QMessageBox::Cancel);
    box.button(QMessageBox::Ok)->setText(QObject::tr("去更新"));
    box.button(QMessageBox::Save)->setText(QObject::tr("跳过本版本更新"));
    box.button(QMessageBox::Cancel)->setText(QObject::tr("下次再说"));
    box.setEscapeButton(QMessageBox::Cancel);
    const auto choice = static_cast<QMessageBox::StandardButton>(box.exec());

    switch (choice) {
    case QMessageBox::Ok:
        QDesktopServices::openUrl(
            QUrl(QString::fromStdString(manager.update_url), QUrl::TolerantMode));
        break;
    case QMessageBox::Save:
        manager.save_skip_version();
        break;
    // Cancel, Escape or closing the box all land here and report Cancel.
    default:
        qDebug() << "cancel!";
        return QMessageBox::Cancel;
    }
    return choice;
}

UpdateCheckTask *checkUpdateInBackground(UpdateManager &manager, const QString &productType,
                                         const QString &kernelType)
{
    // The application is the parent, so the task lives until finished() even when the caller drops
    // the pointer. Deleting it with the application runs stop().
    auto *task = new UpdateCheckTask(manager, QCoreApplication::instance());
    // The handler runs on the task's thread, with the task as its context; the manager is captured
    // by reference and must outlive the task.
    QObject::connect(task, &UpdateCheckTask::finished, task, [task, &manager](bool offered) {
        if (offered)
            showUpdateDialog(manager);
        task->deleteLater();
    });
    task->start(productType, kernelType);
    return task;
}

void UpdateManager_to_init()
{
    MyUpdateManager_obj = new UpdateManager(QCoreApplication::applicationVersion().toDouble());
    checkUpdateInBackground(*MyUpdateManager_obj, QSysInfo::productType(), QSysInfo::kernelType());
}
