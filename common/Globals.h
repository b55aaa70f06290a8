#pragma once

#include <QString>

#include <map>
#include <string>
#include <vector>

// Names of the settings store: every QSettings is built from these two.
extern const QString ORGANIZATION_Name;
extern const QString APPLICATION_Name;

// Settings keys.
extern const QString QSettings_KEY_AVS_model_save_path;
extern const QString QSettings_KEY_AVS_Instrumental_selection_name;
extern const QString QSettings_KEY_AVS_Vocals_selection_name;
extern const QString QSettings_KEY_AVS_Bass_selection_name;
extern const QString QSettings_KEY_AVS_Drums_selection_name;
extern const QString QSettings_KEY_AVS_Other_selection_name;
extern const QString QSettings_KEY_AVS_OutType_list;
extern const QString QSettings_KEY_AVS_OutType_suffix;
extern const QString QSettings_KEY_SR_model_save_path;
extern const QString QSettings_KEY_SR01_selection_model_name;
extern const QString QSettings_KEY_SR_Image_OutType;
extern const QString QSettings_KEY_SR_Video_OutType;

// Pages of the maker's web site (full HTTPS addresses) and the update page's slug.
extern const std::string TO_URL_license;
extern const std::string TO_URL_AVS_Download_Help;
extern const std::string TO_URL_SR_Download_Help01;
extern const std::string TO_URL_MoreAPP;
extern const std::string TO_URL_ABOUTUS;
extern const std::string APPID_license;

// Tool-button style sheets: not current, current.
extern const QString styleSheet01;
extern const QString styleSheet02;

// Known super-resolution models and their upscale factors.
extern const std::map<std::string, std::vector<int>> SR_Models_scale_map;

// Base address (scheme, host, optional port) of the maker's web site.
// MIRAVO_WEB_BASE overrides the built-in value; read at each call.
std::string webSiteBaseUrl();

// Base address of the model repository, ending in "/"; a file name appended gives its download
// address. MIRAVO_MODEL_BASE overrides the built-in value; read at each call.
std::string modelRepositoryBaseUrl();
