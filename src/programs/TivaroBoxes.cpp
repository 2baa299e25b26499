/*
 * Runs the boxes window under Qt; the QApplication comes first because no widget may be built
 * before it.
 */
#include "boxes/BoxesMainFrm.h"
#include "programs/Descriptions.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const tivaro::WindowDescription description = tivaro::BoxesWindow();
    QApplication::setApplicationName(description.ApplicationTitle);
    tivaro::BoxesMainFrm window(description);
    window.show();
    return app.exec();
}
