// What any Qt program pays to show a window: an empty main window, shown,
// and the process ends at once with its first frame, as the program does
// under NEMBRA_QUIT_WHEN_SHOWN.
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.show();
    QTimer::singleShot(0, &app, [] {
        std::fflush(nullptr);
        std::_Exit(0);
    });
    return app.exec();
}
