// tarvic: the window. The program's state object lives in the main window;
// start-up runs once the widgets exist, shut-down once whichever way it ends.

#include "window/MainWindow.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tarvic");
    QApplication::setWindowIcon(QIcon(":/tarvic.png"));

    CMainWindow window;
    window.Start();                          // the window appears with its values in place
    if (const QScreen* screen = window.screen())
        window.FitScreen(screen->availableGeometry().size());
    window.show();
    const int status = QApplication::exec();
    window.ShutDown();                       // does nothing when closing the window has run it
    return status;
}
