#pragma once

#include <QMessageBox>
#include <QSettings>
#include <QString>

#include <string>

// Asks the maker's web site whether a newer version than the running one exists.
class UpdateManager
{
public:
    explicit UpdateManager(double localVersion);

    void read_skip_version();
    void save_skip_version();

    // One request for this system's fields; true when a newer version is to be offered.
    bool check_update();
    // The same for the given system (QSysInfo's product and kernel types).
    bool check_update(const QString &productType, const QString &kernelType);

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
    int answerTimeoutMs = 15000; // the whole answer's limit, however slowly it comes

private:
    bool evaluate(const std::string &body, const QString &productType, const QString &kernelType);
};

extern UpdateManager *MyUpdateManager_obj;

// Creates the one update manager, runs the check and offers a newer version in a dialog.
void UpdateManager_to_init();

// The offer of a newer version: opens the product page, skips the version or does nothing.
// Returns the button chosen (Cancel when the box was closed).
QMessageBox::StandardButton showUpdateDialog(UpdateManager &manager);
