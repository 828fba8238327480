// The floor the program's desktop figures are held against: a bare Qt window
// of the main window's shape (a tool bar of six buttons over a four-column
// tree view, 327 x 228) and nothing else: no timers, no files, no alarms.
// With "--tray" it also shows an icon with a menu in the notification area,
// the floor for the program's memory once its own tray icon is there.
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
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

    QMenu menu;
    QSystemTrayIcon tray;
    if (app.arguments().contains(QStringLiteral("--tray"))) {
        menu.addAction(QStringLiteral("Show"));
        menu.addAction(QStringLiteral("End"));
        QPixmap pixmap(22, 22);
        pixmap.fill(Qt::transparent);
        QPainter(&pixmap).fillRect(3, 3, 16, 16, Qt::darkCyan);
        tray.setIcon(QIcon(pixmap));
        tray.setToolTip(QStringLiteral("Bare window"));
        tray.setContextMenu(&menu);
        tray.show();
    }
    return app.exec();
}
