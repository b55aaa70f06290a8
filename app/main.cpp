#include "MainWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setApplicationVersion(QStringLiteral("1.1"));
    MainWindow window;
    window.show();
    return app.exec();
}
