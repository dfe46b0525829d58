// SPDX-License-Identifier: GPL-3.0-or-later
// tarvic: the window. The program's state object lives in the main window;
// start-up runs once the widgets exist, shut-down once whichever way it ends.

#include "base/StartDirectory.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>

#include <cstring>
#include <iostream>
#include <string>

namespace {
// --dir DIR (or --dir=DIR): the start directory is DIR, made when missing,
// instead of the current directory. The desktop entry gives "~/Tarvic".
// Returns false after telling why on stderr.
bool EnterDirOption(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        std::string dir;
        if (std::strcmp(argv[i], "--dir") == 0) {
            if (i + 1 >= argc) {
                std::cerr << "tarvic: --dir needs a folder\n";
                return false;
            }
            dir = argv[++i];
        } else if (std::strncmp(argv[i], "--dir=", 6) == 0) {
            dir = argv[i] + 6;
        } else {
            continue;
        }
        std::string why;
        if (dir.empty() || !EnterStartDirectory(dir, why)) {
            std::cerr << "tarvic: --dir: " << (dir.empty() ? "needs a folder" : why) << "\n";
            return false;
        }
    }
    return true;
}
}  // namespace

int main(int argc, char* argv[])
{
    if (!EnterDirOption(argc, argv))
        return 2;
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
