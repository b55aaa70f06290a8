/*
 * Tests the start-up helpers and the main window's shell. chooseCatalogue and
 * installInterfaceTranslator are checked for picking a translation from a list of preferred
 * languages. The window is checked for its first state, the highlight and title set by
 * setCurrentButton, the home button, and the slogan style that depends on the palette's text
 * colour. Other tests cover setSvgIcon recolouring, and the addresses sent to the browser as
 * captured by UrlCatcher. Each test builds its own MainWindow; initTestCase sets the application
 * version that the home page's version label shows.
 */
#include "Globals.h"
#include "MainWindow.h"
#include "StartUp.h"
#include "SvgIcon.h"
#include "UrlCatcher.h"

#include <QAction>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

// Receives the addresses the window opens in the browser.
namespace {
// The six buttons of the side column; every check expects each of them to use either styleSheet01
// or styleSheet02.
const QStringList kColumnButtons = {"home_toolButton",       "avs_toolButton",
                                    "SR_toolButton",         "ffmpeg_toolButton",
                                    "toMoreTool_toolButton", "setting_toolButton"};

// A label of the home page; the tool pages use some of the same names.
QLabel *homeLabel(MainWindow &window, const char *name)
{
    return window.findChild<QWidget *>("home_Whm")->findChild<QLabel *>(name);
}
} // namespace

// Start-up helpers and the main window's shell.
class TestShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void catalogueWalk_data();
    void catalogueWalk();
    void englishInterface();
    void freshWindow();
    void currentButton_data();
    void currentButton();
    void homeButtonReturnsHome();
    void sloganFollowsPalette_data();
    void sloganFollowsPalette();
    void svgIconTakesColour();
    void missingSvgGivesEmptyIcon();
    void webPages_data();
    void webPages();
};

void TestShell::initTestCase()
{
    // The version label on the home page reads this value, so freshWindow expects "1.1".
    QCoreApplication::setApplicationVersion("1.1");
}

void TestShell::catalogueWalk_data()
{
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QStringList>("failing");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("tried");

    const QString zh = CATALOGUE_zh_CN;
    const QString en = CATALOGUE_es_US;
    QTest::newRow("zh-Hans-CN") << QStringList{"zh-Hans-CN"} << QStringList{} << zh
                                << QStringList{zh};
    QTest::newRow("en-US") << QStringList{"en-US"} << QStringList{} << en << QStringList{en};
    // Only the first listed language selects a catalogue: "de-DE" leads to the English one
    // although "zh-CN" follows.
    QTest::newRow("first entry decides")
        << QStringList{"de-DE", "zh-CN"} << QStringList{} << en << QStringList{en};
    QTest::newRow("prefix is case-sensitive")
        << QStringList{"ZH-CN"} << QStringList{} << en << QStringList{en};
    // An empty list tries nothing and gives an empty result.
    QTest::newRow("empty list") << QStringList{} << QStringList{} << QString() << QStringList{};
    // When the chosen catalogue fails to load, the other one is tried next; when both fail, as in
    // the last row, the result is empty.
    QTest::newRow("failed catalogue moves on")
        << QStringList{"en-US", "zh-CN"} << QStringList{en} << zh << QStringList{en, zh};
    QTest::newRow("nothing loads")
        << QStringList{"zh-TW", "fr-FR"} << QStringList{zh, en} << QString() << QStringList{zh, en};
}

void TestShell::catalogueWalk()
{
    QFETCH(QStringList, languages);
    QFETCH(QStringList, failing);
    QFETCH(QString, chosen);
    QFETCH(QStringList, tried);

    QStringList calls;
    // The loader records every path it is asked for and fails only for paths listed in "failing",
    // so the test sees both the result and the order of attempts.
    const QString result = chooseCatalogue(languages, [&](const QString &path) {
        calls << path;
        return !failing.contains(path);
    });
    QCOMPARE(result, chosen);
    QCOMPARE(calls, tried);
}

void TestShell::englishInterface()
{
    QTranslator translator;
    // "en-US" comes first in the list, so the English catalogue is installed.
    QVERIFY(installInterfaceTranslator(translator, {"en-US", "zh-CN"}));
    {
        MainWindow window;
        QCOMPARE(window.findChild<QToolButton *>("home_toolButton")->text(), QString("Home"));
        QCOMPARE(window.findChild<QToolButton *>("SR_toolButton")->toolTip(),
                 QString("Super Resolution"));
        QCOMPARE(window.findChild<QAction *>("action_2")->text(), QString("About this software"));
        QCOMPARE(homeLabel(window, "label")->text(), QString("MIRAVO"));
        // Plain QObject::tr lookups go through the same installed catalogue, not only the window's
        // own texts.
        QCOMPARE(QObject::tr("跳过本版本更新"), QString("Skip this version update"));
    }
    // The English translator is removed so that only the Chinese catalogue serves the second
    // window.
    QCoreApplication::removeTranslator(&translator);

    QTranslator chinese;
    QVERIFY(installInterfaceTranslator(chinese, {"zh-Hans-CN"}));
    MainWindow window;
    QCOMPARE(window.findChild<QToolButton *>("home_toolButton")->text(), QString("主页"));
    QCoreApplication::removeTranslator(&chinese);
}

void TestShell::freshWindow()
{
    MainWindow window;
    // The window is shown and exposed so that isVisible reports real visibility below.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto *stack = window.findChild<QStackedWidget *>("stackedWidget");
    QCOMPARE(stack->currentIndex(), 0);
    QCOMPARE(stack->currentWidget()->objectName(), QString("home_Whm"));
    QCOMPARE(window.windowTitle(), QString());
    QVERIFY(!window.findChild<QToolButton *>("ffmpeg_toolButton")->isVisible());
    QCOMPARE(homeLabel(window, "version_label")->text(), QString("1.1"));
    // Only visible buttons are compared; the hidden ffmpeg button is skipped.
    for (const QString &name : kColumnButtons) {
        auto *button = window.findChild<QToolButton *>(name);
        if (button->isVisible())
            QCOMPARE(button->styleSheet(), styleSheet01);
    }
}

void TestShell::currentButton_data()
{
    QTest::addColumn<QList<int>>("calls");
    QTest::addColumn<QString>("highlighted");
    QTest::addColumn<QString>("title");

    // Value 2 highlights the settings button, 1 the audio button, 5 super-resolution and 4 the
    // hidden ffmpeg button, each with its own title.
    QTest::newRow("settings") << QList<int>{2} << "setting_toolButton"
                              << "设置";
    QTest::newRow("settings then audio") << QList<int>{2, 1} << "avs_toolButton"
                                         << "音频分离";
    QTest::newRow("super-resolution") << QList<int>{5} << "SR_toolButton"
                                      << "超分辨率";
    QTest::newRow("hidden ffmpeg") << QList<int>{4} << "ffmpeg_toolButton"
                                   << "...";
    // The more-software button is never highlighted; the title stays.
    QTest::newRow("more software") << QList<int>{2, 100} << ""
                                   << "设置";
    // Value 3 highlights nothing and leaves an empty title.
    QTest::newRow("unused value") << QList<int>{3} << ""
                                  << "";
}

void TestShell::currentButton()
{
    QFETCH(QList<int>, calls);
    QFETCH(QString, highlighted);
    QFETCH(QString, title);

    MainWindow window;
    for (int value : calls)
        window.setCurrentButton(value);
    // currentButton returns the last value passed, even one like 100 or 3 that highlights no
    // button.
    QCOMPARE(window.currentButton(), calls.last());
    QCOMPARE(window.windowTitle(), title);
    for (const QString &name : kColumnButtons) {
        // At most one button gets styleSheet02; all others must keep styleSheet01.
        const QString expected = name == highlighted ? styleSheet02 : styleSheet01;
        QVERIFY2(window.findChild<QToolButton *>(name)->styleSheet() == expected, qPrintable(name));
    }
}

void TestShell::homeButtonReturnsHome()
{
    MainWindow window;
    // Starting on settings shows that the click really moves the window back to 0.
    window.setCurrentButton(2);
    window.findChild<QToolButton *>("home_toolButton")->click();
    QCOMPARE(window.currentButton(), 0);
    QCOMPARE(window.windowTitle(), QString("主页"));
    QCOMPARE(window.findChild<QToolButton *>("home_toolButton")->styleSheet(), styleSheet02);
    QCOMPARE(window.findChild<QToolButton *>("setting_toolButton")->styleSheet(), styleSheet01);
}

void TestShell::sloganFollowsPalette_data()
{
    QTest::addColumn<QColor>("text");
    QTest::addColumn<bool>("white");
    QTest::newRow("dark text") << QColor(Qt::black) << true;
    // A mid-grey text colour of 120 still counts as dark and gets the white slogan colour.
    QTest::newRow("mid-grey text") << QColor(120, 120, 120) << true;
    QTest::newRow("light text") << QColor(Qt::white) << false;
}

void TestShell::sloganFollowsPalette()
{
    QFETCH(QColor, text);
    QFETCH(bool, white);

    // The palette is changed only while the window is built, because the slogan style is set at
    // construction; restoring it at once keeps other tests unaffected.
    const QPalette saved = QApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::Text, text);
    QApplication::setPalette(palette);
    MainWindow window;
    QApplication::setPalette(saved);

    const QString style = homeLabel(window, "label_4")->styleSheet();
    QVERIFY(style.contains("url(:/new/1_1image/Resource/image/bj.png)"));
    QCOMPARE(style.contains("color:#ffffff;"), white);
    // With light text the style sets no colour at all.
    QVERIFY(white || !style.contains("color"));
}

void TestShell::svgIconTakesColour()
{
    QToolButton button;
    button.setText("Home");
    const QColor colour("#0099cc");
    setSvgIcon(&button, ":/new/1_1image/Resource/image/MIRAVO/house.svg", colour, QSize(25, 25));

    QCOMPARE(button.toolTip(), QString("Home"));
    QCOMPARE(button.iconSize(), QSize(25, 25));
    // setSvgIcon also resizes the button to a fixed 45×30 and sets its tooltip from the text.
    QCOMPARE(button.size(), QSize(45, 30));
    QCOMPARE(button.styleSheet(), styleSheet01);

    // The icon holds a single pixmap at exactly the requested size.
    const QList<QSize> sizes = button.icon().availableSizes();
    QCOMPARE(sizes, QList<QSize>{QSize(25, 25)});
    const QImage image =
        button.icon().pixmap(25, 25).toImage().convertToFormat(QImage::Format_ARGB32);
    int visible = 0;
    int transparent = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 0) {
                ++transparent;
                continue;
            }
            ++visible;
            // Unpremultiplying faint pixels rounds; solid ones are exact.
            const int tolerance = pixel.alpha() >= 128 ? 1 : 255 / pixel.alpha() + 1;
            QVERIFY2(qAbs(pixel.red() - colour.red()) <= tolerance &&
                         qAbs(pixel.green() - colour.green()) <= tolerance &&
                         qAbs(pixel.blue() - colour.blue()) <= tolerance,
                     qPrintable(QString("%1,%2 is %3").arg(x).arg(y).arg(pixel.name())));
        }
    }
    // Requiring both kinds of pixel shows the shape was drawn and the icon is neither blank nor
    // filled.
    QVERIFY(visible > 0);
    QVERIFY(transparent > 0);
}

void TestShell::missingSvgGivesEmptyIcon()
{
    QToolButton button;
    button.setText("x");
    // Any warning raised by the failed load is accepted so it does not fail the test.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(".*"));
    setSvgIcon(&button, ":/no/such.svg", Qt::red, QSize(18, 18));
    QCOMPARE(button.toolTip(), QString("x"));
    // The missing file still yields an 18×18 pixmap, and every pixel of it is fully transparent.
    const QImage image = button.icon().pixmap(18, 18).toImage();
    QCOMPARE(image.size(), QSize(18, 18));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(qAlpha(image.pixel(x, y)), 0);
}

void TestShell::webPages_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("address");
    QTest::newRow("contact us") << "action" << QString::fromStdString(TO_URL_ABOUTUS);
    QTest::newRow("about") << "action_2" << QString::fromStdString(TO_URL_license);
    QTest::newRow("more software")
        << "toMoreTool_toolButton" << QString::fromStdString(TO_URL_MoreAPP);
}

void TestShell::webPages()
{
    QFETCH(QString, trigger);
    QFETCH(QString, address);

    // The catcher exists before the window, so it captures the address the click opens.
    UrlCatcher catcher;
    MainWindow window;
    // The trigger name is either a menu action or a tool button; actions are tried first.
    if (auto *action = window.findChild<QAction *>(trigger))
        action->trigger();
    else
        window.findChild<QToolButton *>(trigger)->click();

    // Exactly one address is opened, the one matching the trigger.
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl(address)});
    // Opening a page changes neither the page nor the highlight.
    QCOMPARE(window.windowTitle(), QString());
}

// QTEST_MAIN creates a full QApplication, which the window and icons need.
QTEST_MAIN(TestShell)
#include "tst_shell.moc"
