#pragma once

#include <QMessageBox>
#include <QSettings>
#include <QString>

#include <memory>
#include <string>

class HttpDeadlineGet;
class UpdateCheckTask;

// Asks the maker's web site whether a newer version than the running one exists.
class UpdateManager
{
public:
    explicit UpdateManager(double localVersion);

    void read_skip_version();
    void save_skip_version();

    // One request for this system's fields; true when a newer version is to be offered.
    // Blocks for at most answerTimeoutMs (plus the host name look-up).
    bool check_update();
    // The same for the given system (QSysInfo's product and kernel types).
    bool check_update(const QString &productType, const QString &kernelType);
    // Ends a running check_update at once, from any thread; later checks fail at once.
    void cancel_check();

    void set_new_version(double version, const std::string &content);
    static std::string double_to_string(const double &value);

    std::string app_id;
    std::string update_url;
    double local_version = 0;
    double skip_version = 0;
    bool has_new_version = false;
    double latest_version = 0;
    std::string new_content;
    std::string reserved;
    QSettings settings;
    int answerTimeoutMs = 15000; // the whole exchange's limit, from connect to the last byte

private:
    std::shared_ptr<HttpDeadlineGet> exchange;
    bool evaluate(const std::string &body, const QString &productType, const QString &kernelType);
};

extern UpdateManager *MyUpdateManager_obj;

// Creates the one update manager, starts the check and offers a newer version in a dialog.
void UpdateManager_to_init();

// Runs the manager's check for the given system off the GUI thread; a newer version is offered
// on the GUI thread when the answer comes. The task is the application's child and deletes
// itself when done.
UpdateCheckTask *checkUpdateInBackground(UpdateManager &manager, const QString &productType,
                                         const QString &kernelType);

// The offer of a newer version: opens the product page, skips the version or does nothing.
// Returns the button chosen (Cancel when the box was closed).
QMessageBox::StandardButton showUpdateDialog(UpdateManager &manager);
