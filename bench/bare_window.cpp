// The floor the program's desktop figures are held against: a bare Qt window
// of the main window's shape (a tool bar of six buttons over a four-column
// tree view, 327 x 228) and nothing else: no timers, no files, no alarms.
#include <QApplication>
#include <QStandardItemModel>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QToolBar(&window);
    for (const char *name : {"New", "Edit", "Delete", "Settings", "About", "End"})
        bar->addAction(QString::fromLatin1(name));
    auto *view = new QTreeView(&window);
    auto *model = new QStandardItemModel(0, 4, view);
    view->setModel(model);
    view->setRootIsDecorated(false);
    layout->addWidget(bar);
    layout->addWidget(view, 1);
    window.resize(327, 228);
    window.show();
    return app.exec();
}
