// What any Qt program pays to show a window: a main window with one label
// (so its fonts are found, as any form's are), shown, and the process ends
// at once with its first frame, as the program does under
// NEMBRA_QUIT_WHEN_SHOWN.
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Aufnahme")));
    window.show();
    QTimer::singleShot(0, &app, [] {
        std::fflush(nullptr);
        std::_Exit(0);
    });
    return app.exec();
}
