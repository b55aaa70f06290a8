#include "MainWindow.h"
#include "QuitOnSignal.h"
#include "StartUp.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setApplicationVersion(QStringLiteral("1.1"));
    armUpdateCheck(app);

    QTranslator translator;
    installInterfaceTranslator(translator, QLocale::system().uiLanguages());

    app.setWindowIcon(QIcon(QStringLiteral(":/new/1_1image/Resource/image/App Store-512@2x.png")));

    // SIGTERM and SIGINT end the event loop like closing the window, so the normal shutdown
    // stops the workers and removes temporary files.
    QuitOnSignal quitOnSignal;
    MainWindow window;
    window.show();
    return app.exec();
}
