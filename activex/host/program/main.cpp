// Shows a registered control and its property sheet:  velm_activex_host [ProgID]  (ZELKSOFT.CLIENT).
#include "activex/host/ActiveXHost.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const std::string progId = argc > 1 ? argv[1] : "ZELKSOFT.CLIENT";
    activex::ClassesStore store;
    activex::ActiveXHost host(store);
    QWidget window;
    window.setWindowTitle(QString::fromStdString(progId));
    auto* layout = new QHBoxLayout(&window);
    std::string error;
    QWidget* control = host.CreateControl(progId, &window, error);
    QWidget* sheet = control != nullptr ? host.CreatePropertySheet(progId, &window, error) : nullptr;
    if (control == nullptr || sheet == nullptr) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    control->setMinimumSize(240, 160);
    layout->addWidget(control, 1);
    layout->addWidget(sheet);
    window.resize(720, 260);
    window.show();
    return QApplication::exec();
}
