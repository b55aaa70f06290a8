/*
 * Defines the settings keys, web addresses, tool-button style sheets and the table of model scale
 * factors that the rest of the program reads. Each base address comes from its environment
 * variable when that is set and not empty, else from a built-in value. The page addresses are
 * built from the web base once, when this file's globals are initialized.
 */
#include "Globals.h"

#include <cstdlib>

namespace {
const char *const kDefaultWebSite = "https://www.pelmo.app";
const char *const kDefaultModelRepository = "https://huggingface.co/pelmo/MIRAVO/resolve/main/";

std::string fromEnvironment(const char *name, const char *fallback)
{
    const char *value = std::getenv(name);
    // A variable set to an empty string counts as unset, so the fallback applies.
    return (value && *value) ? std::string(value) : std::string(fallback);
}
} // namespace

std::string webSiteBaseUrl()
{
    return fromEnvironment("MIRAVO_WEB_BASE", kDefaultWebSite);
}

std::string modelRepositoryBaseUrl()
{
    return fromEnvironment("MIRAVO_MODEL_BASE", kDefaultModelRepository);
}

const QString ORGANIZATION_Name = QStringLiteral("pelmo");
const QString APPLICATION_Name = QStringLiteral("MIRAVO");

const QString QSettings_KEY_AVS_model_save_path = QStringLiteral("AVSSetting/model_save_path");
const QString QSettings_KEY_AVS_Instrumental_selection_name = QStringLiteral(
    "AVSSetting/AVS_Instrumental_selection_name");
const QString QSettings_KEY_AVS_Vocals_selection_name = QStringLiteral(
    "AVSSetting/AVS_Vocals_selection_name");
const QString QSettings_KEY_AVS_Bass_selection_name = QStringLiteral(
    "AVSSetting/AVS_Bass_selection_name");
const QString QSettings_KEY_AVS_Drums_selection_name = QStringLiteral(
    "AVSSetting/AVS_Drums_selection_name");
const QString QSettings_KEY_AVS_Other_selection_name = QStringLiteral(
    "AVSSetting/AVS_Other_selection_name");
const QString QSettings_KEY_AVS_OutType_list = QStringLiteral("AVSSetting/AVS_OutType_list");
const QString QSettings_KEY_AVS_OutType_suffix = QStringLiteral("AVSSetting/AVS_OutType_suffix");
const QString QSettings_KEY_SR_model_save_path = QStringLiteral("SRSetting/model_save_path");
const QString QSettings_KEY_SR01_selection_model_name = QStringLiteral(
    "SRSetting/sr01_selection_model_name");
const QString QSettings_KEY_SR_Image_OutType = QStringLiteral("SRSetting/sr_Image_OutType");
const QString QSettings_KEY_SR_Video_OutType = QStringLiteral("SRSetting/sr_Video_OutType");

// Computed once, at static initialization: a later change to MIRAVO_WEB_BASE reaches
// webSiteBaseUrl but not these. The anchored pages below need TO_URL_license first, and within one
// file initialization follows the order of definition.
const std::string TO_URL_license = webSiteBaseUrl() + "/miravo";
const std::string TO_URL_AVS_Download_Help = TO_URL_license + "#avs_download_help";
const std::string TO_URL_SR_Download_Help01 = TO_URL_license + "#sr01_download_help";
const std::string TO_URL_MoreAPP = webSiteBaseUrl() + "/apps";
const std::string TO_URL_ABOUTUS = webSiteBaseUrl() + "/contact";
const std::string APPID_license = "miravo";

// The gradient's first stop paints a thin coloured bar at the left edge. It fades to transparent
// at 3% of the width on hover and at 8% when pressed; at rest this sheet shows no bar, while
// styleSheet02 shows a 2% one.
const QString styleSheet01 = QStringLiteral(
    "QToolButton {    border: none;    border-radius: 2px;    text-align: center;    "
    "padding-left: 4px;}"
    "QToolButton:hover {    background-color: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 "
    "#0099cc, stop:0.03 transparent);}"
    "QToolButton:pressed {    background-color: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 "
    "#0099cc, stop:0.08 transparent);}");

const QString styleSheet02 = QStringLiteral(
    "QToolButton {    border: none;    border-radius: 2px;    text-align: center;    "
    "padding-left: 4px;    background-color: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 "
    "#0099cc, stop:0.02 transparent);}"
    "QToolButton:hover {    background-color: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 "
    "#0099cc, stop:0.03 transparent);}"
    "QToolButton:pressed {    background-color: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 "
    "#0099cc, stop:0.08 transparent);}");

// Each model name maps to a list holding its one upscale factor; the factor is read from this
// table, not parsed from the name.
const std::map<std::string, std::vector<int>> SR_Models_scale_map = {
    {"realesr-animevideov3-x2", {2}},
    {"realesr-animevideov3-x3", {3}},
    {"realesr-animevideov3-x4", {4}},
    {"realesrgan-x4plus", {4}},
    {"realesrgan-x4plus-anime", {4}},
};
