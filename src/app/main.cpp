// Program entry. The program takes no command-line arguments; any given are ignored.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tellarion Quillbook");

    QMainWindow window;
    window.setWindowTitle("Tellarion Quillbook");
    window.resize(800, 600);
    window.show();
    return app.exec();
}
